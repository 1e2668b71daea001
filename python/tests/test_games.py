"""Games as a data scientist makes them: from a function, with named players, from pandas;
results and games that behave as Python values."""
import pickle
from fractions import Fraction

import numpy as np
import pytest

import nucleolus

# v({1,2}) = 60, v({1,3}) = 80, v({2,3}) = 90, v(N) = 120, in bit order.
BINARY = [0, 0, 60, 0, 80, 90, 120]
NAMES = ["ann", "bob", "cy"]


def v_scalar(s):
    table = {frozenset({"ann", "bob"}): 60, frozenset({"ann", "cy"}): 80,
             frozenset({"bob", "cy"}): 90, frozenset(NAMES): 120}
    return table.get(s, 0)


def v_masks(masks):
    table = np.array(BINARY, dtype=np.int64)
    return table[masks.astype(np.int64) - 1]


def test_every_way_to_make_a_game_gives_one_answer():
    expected = nucleolus.solve(BINARY).fractions
    games = [
        nucleolus.Game.from_function(v_scalar, NAMES),
        nucleolus.Game.from_function(v_masks, NAMES, vectorized=True),
        nucleolus.Game.from_function(lambda m: v_masks(m).astype(object), 3, vectorized=True),
        nucleolus.Game({("ann", "bob"): 60, ("ann", "cy"): 80, ("bob", "cy"): 90,
                        ("ann", "bob", "cy"): 120}, players=NAMES),
        nucleolus.Game({"1,2": 60, "1,3": "80", " 2, 3 ": 90.0, "1,2,3": Fraction(120)}),
        nucleolus.Game(BINARY, players=NAMES),
    ]
    for game in games:
        r = nucleolus.solve(game)
        assert r.certified and r.fractions == expected, game
        assert r.game == "general game, 3 players"
    assert nucleolus.solve(games[0]).players == tuple(NAMES)
    assert nucleolus.solve(games[4]).players == (1, 2, 3)


def test_a_function_of_exact_and_hard_numbers():
    # Near ties and wide magnitudes: exact from str and Fraction, a float its double, and an
    # int past 2^53 from a vectorised function stays exact.
    values = {1: "0.1", 2: Fraction(1, 3), 3: 1e-300, 4: "1e30", 5: 0.30000000000000004,
              6: "1e30", 7: "2000000000000000000000000000000.1"}
    r = nucleolus.solve(nucleolus.Game.from_function(lambda s: values[sum(1 << (i - 1) for i in s)], 3))
    assert r.certified, r.reason
    assert sum(r.fractions) == Fraction("2000000000000000000000000000000.1")
    big = 2**62 + 1

    def wide(masks):
        return np.where(masks == 7, big, 0).astype(np.int64)
    r = nucleolus.solve(nucleolus.Game.from_function(wide, 3, vectorized=True))
    assert r.fractions == [Fraction(big, 3)] * 3


def test_blocks_of_every_dtype_make_one_table(monkeypatch):
    # Blocks of two masks: ints, then floats, then Fractions, then ints past 2^53.
    monkeypatch.setattr(nucleolus._game, "_BLOCK", 2)
    table = [0, 0, 60, 0, 80, 90, 2**60]

    def mixed(masks):
        values = [table[m - 1] for m in masks.tolist()]
        first = int(masks[0])
        if first == 3:
            return np.array(values, dtype=np.float64)
        if first == 5:
            return np.array([Fraction(x) for x in values], dtype=object)
        return np.array(values, dtype=np.int64)
    expected = nucleolus.solve(table).fractions
    assert nucleolus.solve(nucleolus.Game.from_function(mixed, 3, vectorized=True)).fractions == expected
    floats_then_wide = nucleolus.Game.from_function(
        lambda m: np.array([table[k - 1] for k in m.tolist()],
                           dtype=np.float64 if int(m[0]) < 5 else np.int64), 3, vectorized=True)
    assert nucleolus.solve(floats_then_wide).fractions == expected


def test_errors_of_the_function_name_the_coalition():
    def v(s):
        return 1 / (3 - len(s))
    with pytest.raises(ZeroDivisionError) as error:
        nucleolus.Game.from_function(v, NAMES)
    assert "coalition 7 in bit order" in error.value.__notes__[0]
    assert "'ann'" in error.value.__notes__[0]
    with pytest.raises(TypeError, match=r"returned None, not a number"):
        nucleolus.Game.from_function(lambda s: None, 2)
    with pytest.raises(ValueError, match=r"returned shape \(2,\) for 3 masks"):
        nucleolus.Game.from_function(lambda m: np.zeros(2), 2, vectorized=True)
    with pytest.raises(ValueError, match=r"is out of range"):
        nucleolus.Game.from_function(lambda m: np.where(m == 3, np.inf, 0.0), 2,
                                     vectorized=True)
    with pytest.raises(KeyError) as error:
        nucleolus.Game.from_function(lambda m: {}[0], 2, vectorized=True)
    assert "coalitions 1 to 3" in error.value.__notes__[0]


def test_named_players_reach_every_result():
    r = nucleolus.solve_voting(6, {"A": 4, "B": 3, "C": 2, "D": 2})
    assert r.players == ("A", "B", "C", "D")
    assert r.to_dict() == {"A": 0.4, "B": 0.2, "C": 0.2, "D": 0.2}
    assert r.to_dict(exact=True)["A"] == Fraction(2, 5)
    assert r.game == "voting game, 4 players, quota 6"
    s = nucleolus.solve_voting(6, [4, 3, 2, 2], players=list("ABCD"), concept="shapley")
    assert s.players == r.players and s.swings is not None
    unproven = nucleolus.solve_voting(6, [4, 3, 2, 2], certify=False)
    with pytest.raises(ValueError, match="no exact point"):
        unproven.to_dict(exact=True)
    assert set(unproven.to_dict()) == {1, 2, 3, 4}


def test_results_and_games_as_values(tmp_path):
    a = nucleolus.solve(BINARY, players=NAMES)
    b = nucleolus.solve(nucleolus.Game.from_function(v_scalar, NAMES))
    assert a == b and hash(a) == hash(b) and len({a, b}) == 1
    assert a != nucleolus.solve(BINARY)  # other names
    assert a != nucleolus.solve(BINARY, concept="shapley", players=NAMES)
    assert repr(a) == ("nucleolus.Result(nucleolus of general game, 3 players: "
                       "{'ann': 26.6667, 'bob': 36.6667, 'cy': 56.6667}, certified)")
    assert "ann: 80/3" in str(a)
    (tmp_path / "game.txt").write_text("6 4 3 2 2")
    games = [nucleolus.Game(BINARY, players=NAMES), nucleolus.Game.voting("0.6", ["0.3"] * 3),
             nucleolus.Game.voting(6, {"A": 4, "B": 3, "C": 2, "D": 2}),
             nucleolus.Game.from_function(v_masks, 3, vectorized=True),
             nucleolus.read(tmp_path / "game.txt", voting=True)]
    for game in games:
        again = pickle.loads(pickle.dumps(game))
        assert repr(again) == repr(game)
        assert nucleolus.solve(again) == nucleolus.solve(game)
        result = nucleolus.solve(game)
        assert pickle.loads(pickle.dumps(result)) == result
    # Games are equal when their numbers are, exactly, whatever the form they came in.
    assert games[0] == nucleolus.Game.from_function(v_scalar, NAMES) and len({games[0], games[0]}) == 1
    assert nucleolus.Game(BINARY) == games[3] == nucleolus.Game([str(x) for x in BINARY])
    # One double, two numbers: equal doubles are not enough.
    assert nucleolus.Game([0, 0, "0.1"]) != nucleolus.Game([0, 0, "0.10000000000000001"])
    assert nucleolus.Game([0, 0, Fraction(1, 3)]) == nucleolus.Game(["0", "0", "1/3"])
    assert games[4] == nucleolus.Game.voting(6, [4, 3, 2, 2]) != nucleolus.Game.voting(6, [4, 3, 2, 1])
    assert games[0] != nucleolus.Game(BINARY)  # other names
    assert repr(games[0]) == "nucleolus.Game(general game, 3 players; players 'ann', 'bob', 'cy')"
    assert repr(games[1]) == "nucleolus.Game(voting game, 3 players, quota 0.6)"
    assert len(games[2]) == 4 and games[2].kind == "voting"
    public = [name for name in dir(nucleolus) if not name.startswith("_")]
    assert sorted(public) == sorted(nucleolus.__all__)


def test_pandas_series_are_read_by_label():
    pd = pytest.importorskip("pandas")
    coalitions = [(1,), (2,), (1, 2), (3,), (1, 3), (2, 3), (1, 2, 3)]
    expected = nucleolus.solve(BINARY).fractions
    shuffled = [6, 2, 0, 4, 1, 3, 5]  # a Series in another order than bit order
    by_label = pd.Series([BINARY[k] for k in shuffled],
                         index=pd.Index([coalitions[k] for k in shuffled], tupleize_cols=False))
    assert nucleolus.solve(by_label).fractions == expected
    by_set = pd.Series({frozenset(c): v for c, v in zip(coalitions, BINARY)}).iloc[::-1]
    assert nucleolus.solve(by_set).fractions == expected
    frame = pd.DataFrame({"v": BINARY}, index=["1", "2", "1,2", "3", "1,3", "2,3", "1,2,3"])
    assert nucleolus.solve(frame).fractions == expected
    assert nucleolus.solve(frame["v"]).fractions == expected
    assert nucleolus.solve(pd.Series(BINARY)).fractions == expected  # RangeIndex: by position
    with pytest.raises(ValueError, match="neither by position"):
        nucleolus.solve(pd.Series(BINARY, index=range(1, 8)))
    with pytest.raises(ValueError, match="pandas cuts tuple keys"):
        nucleolus.solve(pd.Series(dict(zip(coalitions, BINARY))))
    with pytest.raises(ValueError, match="pass one column"):
        nucleolus.solve(pd.DataFrame({"v": BINARY, "w": BINARY}))
    weights = pd.Series([4, 3, 2, 2], index=list("ABCD"))
    r = nucleolus.solve_voting(6, weights)
    table = r.to_pandas()
    assert list(table.index) == list("ABCD") and list(table.columns) == ["payoff", "fraction", "concept"]
    assert table.loc["A", "fraction"] == Fraction(2, 5) and table.loc["B", "payoff"] == 0.2

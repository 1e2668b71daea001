"""Games in every form the module takes, exact answers, and the games it refuses."""
from fractions import Fraction

import numpy as np
import pytest

import nucleolus

# A 3-player game in bit order: v1, v2, v12, v3, v13, v23, v123.
BINARY = [0, 0, 4, 0, 3, 2, 6]
# The same in the files' order: v123, v1, v12, v13, v2, v23, v3.
LEX = [6, 0, 4, 3, 0, 2, 0]
NUCLEOLUS = [Fraction(3), Fraction(2), Fraction(1)]


def check_exact(r, expected):
    assert r.certified and r.reason is None
    assert r.fractions == expected
    # The payoffs are the certified fractions correctly rounded.
    assert r.payoffs.dtype == np.float64
    assert list(r.payoffs) == [float(x) for x in expected]


@pytest.mark.parametrize("values, order", [
    (BINARY, "binary"),
    (np.array(BINARY, dtype=np.float64), "binary"),
    (np.array(BINARY, dtype=np.int64), "binary"),
    (np.repeat(np.array(BINARY, dtype=np.float64), 2)[::2], "binary"),  # strided: copied, still right
    ([str(v) for v in BINARY], "binary"),
    (np.array([str(v) for v in BINARY]), "binary"),
    ([Fraction(v) for v in BINARY], "binary"),
    ([float(v) for v in BINARY], "binary"),
    (LEX, "lex"),
    ({(1, 2): 4, frozenset({1, 3}): 3, (2, 3): 2, (1, 2, 3): 6}, "binary"),
    ({(3, 1): "3", (1, 2): Fraction(4), (1, 2, 3): 6.0, (2, 3): 2, (): 0}, "lex"),
])
def test_every_form_of_a_game_gives_the_same_nucleolus(values, order):
    check_exact(nucleolus.solve(values, order=order), NUCLEOLUS)


def test_a_string_is_exact_and_a_float_is_its_shortest_decimal():
    # v12 = 0.1: the two players share one tenth, however the 0.1 comes in.
    check_exact(nucleolus.solve(["0", "0", "0.1"]), [Fraction(1, 20)] * 2)
    check_exact(nucleolus.solve([0, 0, 0.1]), [Fraction(1, 20)] * 2)
    check_exact(nucleolus.solve([0, Fraction(0), 0.1]), [Fraction(1, 20)] * 2)
    check_exact(nucleolus.solve({(1, 2): 0.1}), [Fraction(1, 20)] * 2)
    check_exact(nucleolus.solve(np.array([0, 0, 0.1], dtype=np.float32)),
                [Fraction(repr(float(np.float32(0.1)))) / 2] * 2)


@pytest.mark.parametrize("v", [0.1, 1e-300, float(2**53 + 1), 5e-324, 0.30000000000000004])
def test_a_float64_means_the_same_from_every_source(tmp_path, v):
    # An array, a list of floats, a list mixed with exact numbers and a saved .npy file.
    values = np.array([v, 0, 3 * v], dtype=np.float64)
    path = tmp_path / "game.npy"
    np.save(path, values)
    expected = nucleolus.solve_file(str(path), concept="shapley").fractions
    one, three = Fraction(repr(v)), Fraction(repr(3 * v))
    assert expected == [(one + three) / 2, (three - one) / 2]
    for game in (values, values.tolist(), [v, Fraction(0), 3 * v]):
        assert nucleolus.solve(game, concept="shapley").fractions == expected
    assert nucleolus.solve_voting(v, [v, 0.5 * v], concept="shapley").fractions == \
        nucleolus.solve_voting(repr(v), [repr(v), repr(0.5 * v)], concept="shapley").fractions


def test_an_array_of_generic_doubles_is_certified_as_their_shortest_decimals():
    # 17-digit doubles are held as doubles; the certificate is that of the decimals as text.
    n = 7
    size = np.array([bin(m).count("1") for m in range(1, 2**n)])
    values = size * (1 + np.random.default_rng(3).random(2**n - 1))
    values[-1] = 2.0 * n
    for concept in ("nucleolus", "prenucleolus", "per-capita"):
        r = nucleolus.solve(values, concept=concept)
        assert r.certified, r.reason
        assert r.fractions == nucleolus.solve([repr(float(v)) for v in values], concept=concept).fractions


def test_numbers_hard_for_floating_point():
    # Values far apart and long decimals: the exact answer, correctly rounded.
    grand = "7654321.123456789123456789"
    values = ["0.1", "1e-9", "1234567.000000000000000000001", "1/3", "2/7", "1000000.0000000001", grand]
    r = nucleolus.solve(values)
    assert r.certified, r.reason
    assert sum(r.fractions) == Fraction(grand)
    assert list(r.payoffs) == [float(x) for x in r.fractions]
    # Ints past 2^53 stay exact too.
    big = 2**60 + 1
    r = nucleolus.solve([0, 0, big])
    check_exact(r, [Fraction(big, 2)] * 2)


def test_prenucleolus_drops_the_lower_bounds():
    # v1 = 6: the nucleolus keeps player 1 there, the prenucleolus goes below.
    values = [6, -2, 6, -3, 4, 1, 5]
    check_exact(nucleolus.solve(values), [Fraction(6), Fraction(1, 2), Fraction(-3, 2)])
    check_exact(nucleolus.solve(values, prenucleolus=True), [Fraction(5), Fraction(1), Fraction(-1)])


def test_voting_games():
    check_exact(nucleolus.solve_voting(4, [3, 2, 2]), [Fraction(1, 3)] * 3)
    check_exact(nucleolus.solve_voting(6, np.array([4, 3, 2, 2])),
                [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)])
    # Exact decimal weights: 0.3 + 0.3 reaches 0.6 exactly, which as doubles it would not.
    r = nucleolus.solve_voting("0.6", ["0.3", "0.3", "0.3"])
    check_exact(r, [Fraction(1, 3)] * 3)
    assert nucleolus.solve_voting(0.6, [0.3, 0.3, 0.3]).certified


def test_files_as_the_program_reads_them(examples):
    check_exact(nucleolus.solve_file(examples / "karvos-4-3-2-2.txt", voting=True),
                [Fraction(1, 3)] * 3)
    general = nucleolus.solve_file(examples / "dunmerel-general.txt")
    values = (examples / "dunmerel-general.txt").read_text().split()
    assert nucleolus.solve(values, order="lex").fractions == general.fractions


def test_files_in_every_format_and_order(tmp_path):
    # v({1,2}) = 60, v({1,3}) = 80, v({2,3}) = 90, v(N) = 100 in bit order.
    binary = [0, 0, 60, 0, 80, 90, 100]
    expected = nucleolus.solve(binary).fractions
    np.save(tmp_path / "game.npy", np.array(binary, dtype=np.float64))
    (tmp_path / "game.json").write_text(
        '{"players": 3, "values": {"1,2": 60, "1,3": 80, "2,3": 90, "1,2,3": 100}}')
    (tmp_path / "size.txt").write_text("0 0 0 60 80 90 100")
    (tmp_path / "voting.json").write_text('{"quota": 4, "weights": [3, 2, 2]}')
    assert nucleolus.solve(nucleolus.read(tmp_path / "game.npy")).fractions == expected
    assert nucleolus.solve(nucleolus.read(tmp_path / "game.json")).fractions == expected
    assert nucleolus.solve_file(tmp_path / "size.txt", order="size").fractions == expected
    by_size = binary[:2] + [binary[3], binary[2]] + binary[4:]  # {1} {2} {3} {1,2} ...
    assert nucleolus.solve(by_size, order="size").fractions == expected
    check_exact(nucleolus.solve_file(tmp_path / "voting.json"), [Fraction(1, 3)] * 3)
    with pytest.raises(ValueError, match="format must be"):
        nucleolus.read(tmp_path / "game.npy", format="csv")


def test_uncertified_answer_and_repr():
    r = nucleolus.solve(BINARY, certify=False)
    assert not r.certified and r.fractions is None and "not checked" in r.reason
    assert np.allclose(r.payoffs, [float(x) for x in NUCLEOLUS])
    assert repr(r) == ("nucleolus.Result(nucleolus of general game, 3 players: {1: 3, 2: 2, 3: 1}, "
                       "NOT certified: not checked (certify=False))")
    r = nucleolus.solve(BINARY)
    assert repr(r) == "nucleolus.Result(nucleolus of general game, 3 players: {1: 3, 2: 2, 3: 1}, certified)"
    assert r.lps == 2 and r.rounds >= 1 and r.seconds >= 0 and r.certify_seconds >= 0
    assert list(r.levels) == [float(t) for t in r.level_fractions]


@pytest.mark.parametrize("call, message", [
    (lambda: nucleolus.solve([1, 2, 3, 4]),
     "4 numbers; a general game has 2^n - 1 numbers"),
    (lambda: nucleolus.solve([]), "0 numbers"),
    (lambda: nucleolus.solve(["1", "x", "3"]), '"x" (number 2) is not a number'),
    (lambda: nucleolus.solve(["1", "2", "1/0"]), "has denominator 0"),
    (lambda: nucleolus.solve(["1", "2", "1e5000"]), "(1e5000) is out of range"),
    (lambda: nucleolus.solve([1.0, float("nan"), 3.0]), "value 2 (coalition {2}) is nan, not a number"),
    (lambda: nucleolus.solve([1, 1, 1]), "no imputation: the players' own values"),
    (lambda: nucleolus.solve(BINARY, order="size-first"), "order must be one of"),
    (lambda: nucleolus.solve(np.zeros((3, 1))), "one-dimensional"),
    (lambda: nucleolus.solve({(1, 2): 1, (2, 1): 2}), "are the same"),
    (lambda: nucleolus.solve({(1, 1): 1}), "names a player twice"),
    (lambda: nucleolus.solve({(0, 1): 1}), "players are numbered 1, 2, ..."),
    (lambda: nucleolus.solve({(): 1, (1, 2): 1}), "the empty coalition is worth 0"),
    (lambda: nucleolus.solve_voting(0, [1, 2]), "the quota (0) is not positive"),
    (lambda: nucleolus.solve_voting("1", ["1", "-1/2"]),
     "the weight of player 2 (-1/2) is negative"),
    (lambda: nucleolus.solve_voting(1, []), "a voting game has the quota and at least one weight"),
    (lambda: nucleolus.solve_voting(2, [2, 3, 1]), "no imputation: 2 players reach the quota alone"),
    (lambda: nucleolus.solve_file("/nonexistent/game.txt"), "/nonexistent/game.txt: cannot open"),
])
def test_a_game_it_cannot_use_raises_value_error_with_the_message(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert message in str(error.value)


def test_no_imputation_is_no_obstacle_to_the_prenucleolus():
    assert nucleolus.solve([1, 1, 1], prenucleolus=True).fractions == [Fraction(1, 2)] * 2
    assert nucleolus.solve_voting(2, [2, 3, 1], prenucleolus=True).certified

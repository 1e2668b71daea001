"""Arguments the module refuses before it allocates anything, each naming the argument."""
import os
from fractions import Fraction

import pytest

import nucleolus

HUGE = Fraction(10**5000, 3)  # past CPython's own 4300-digit conversion limit


@pytest.mark.parametrize("call, error, message", [
    # Sizes: the program's limits and messages, before the table is built.
    (lambda: nucleolus.solve({(29,): 1}), ValueError,
     "player 29: a general game has at most 28 players (2^28 - 1 numbers)"),
    (lambda: nucleolus.solve({(10**20,): 1}), ValueError, "player 100000000000000000000: a general"),
    (lambda: nucleolus.solve_voting(2, [1] * 1000001), ValueError,
     "more than 1000001 numbers; a voting game has the quota and at most 1000000 weights"),
    (lambda: nucleolus.Game.from_function(len, 29), ValueError, "29 players; a general game has at most 28"),
    (lambda: nucleolus.solve({("a",): 1}, players=list(range(29))), ValueError, "at most 28 players"),
    # Loose arguments.
    (lambda: nucleolus.read(None), TypeError, "path must be a str or os.PathLike, not NoneType"),
    (lambda: nucleolus.read(b"/tmp/game.txt"), TypeError, "path must be a str or os.PathLike, not bytes"),
    (lambda: nucleolus.solve("0 0 1"), TypeError, "values must be numbers, not a str"),
    (lambda: nucleolus.solve_voting(2, "111"), TypeError, "weights must be numbers, not a str"),
    (lambda: nucleolus.solve([1, None, 2]), TypeError, "values[1] must be a number"),
    (lambda: nucleolus.solve_voting(None, [1, 1]), TypeError, "quota must be a number"),
    (lambda: nucleolus.solve([0, 0, 1], prenucleolus="no"), TypeError,
     "prenucleolus must be True or False, not 'no'"),
    (lambda: nucleolus.solve([0, 0, 1], certify=None), TypeError, "certify must be True or False, not None"),
    (lambda: nucleolus.read("game.txt", voting=1), TypeError, "voting must be True or False"),
    (lambda: nucleolus.solve([0, 0, HUGE]), ValueError, "values[2] (an integer of 16610 bits) is out of range"),
    (lambda: nucleolus.solve_voting(HUGE, [1, 1]), ValueError, "quota (an integer of 16610 bits) is out of range"),
    (lambda: nucleolus.solve([0, 0, 1], concept=3), ValueError, "concept must be one of"),
    (lambda: nucleolus.solve([0, 0, 1], order=None), ValueError, "order must be one of"),
    (lambda: nucleolus.read("game.txt", format="csv"), ValueError, "format must be one of"),
    (lambda: nucleolus.solve([0, 0, 1], players="ab"), TypeError, "players must be a count or a sequence"),
    (lambda: nucleolus.solve([0, 0, 1], players=["a", "a"]), ValueError, "players names 'a' twice"),
    (lambda: nucleolus.solve([0, 0, 1], players=["a"]), ValueError, "players names 1 players; a game of 3 numbers has 2"),
    (lambda: nucleolus.solve({("a", "z"): 1}, players=["a", "b"]), ValueError, "'z' is not one of the players"),
    (lambda: nucleolus.Game.from_function(3, 2), TypeError, "v must be callable"),
    # A count that fits only the other kind says so.
    (lambda: nucleolus.solve([6, 4, 3, 2]), ValueError,
     "4 numbers; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...); as a voting game "
     "this is a quota and 3 weights: use solve_voting"),
])
def test_refused_at_once(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_a_file_read_without_voting_says_which_option_it_needs(tmp_path):
    (tmp_path / "voting.txt").write_text("6 4 3 2 2")
    with pytest.raises(ValueError, match="as a voting game this is a quota and 4 weights: use voting=True"):
        nucleolus.read(tmp_path / "voting.txt")
    (tmp_path / "one.txt").write_text("6")
    with pytest.raises(ValueError, match="v.N. of 1 player: use voting=False"):
        nucleolus.read(tmp_path / "one.txt", voting=True)
    # A file that reads as either kind: the result says which it was read as.
    (tmp_path / "seven.txt").write_text("3 1 1 1 1 1 1")
    assert nucleolus.solve_file(tmp_path / "seven.txt").game == "general game, 3 players"
    assert nucleolus.solve_file(tmp_path / "seven.txt", voting=True).game == \
        "voting game, 6 players, quota 3"
    assert nucleolus.read(os.fspath(tmp_path / "seven.txt"), voting=True).kind == "voting"

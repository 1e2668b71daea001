"""The calls README, docs/python.md and the docstrings show, for `mypy --strict` (and run)."""

import pathlib
import pickle
import tempfile
from decimal import Decimal
from fractions import Fraction

import numpy as np
import numpy.typing as npt

import nucleolus

# README's.
print(nucleolus.solve_voting(6, [4, 3, 2, 2]))
r = nucleolus.solve([0, 0, "0.5", 0, "1/3", 0.25, 1])
print(r.fractions, r.payoffs, r.certified, r.lps)
print(nucleolus.solve({(1, 2): 1, (1, 2, 3): 1}, prenucleolus=True))
print(nucleolus.solve([0, 0, 1, 0, 1, 0, 1], concept="shapley"))
epsilon: Fraction | None = nucleolus.solve_voting(2, [1, 1, 1], concept="least-core").epsilon
swings: list[int] | None = nucleolus.solve_voting(6, [4, 3, 2, 2], concept="banzhaf").swings

# Every form of values and weights.
nucleolus.solve(np.array([0, 0, 1, 0, 1, 1, 2], dtype=np.float64))
nucleolus.solve(np.array([2, 0, 1, 1, 0, 1, 0]), order="lex", certify=False)
nucleolus.solve([Fraction(1), Decimal("0.5"), 2.0, 0, 1, "1/3", 2])
nucleolus.solve({frozenset({1, 2}): 1.5, (1, 2, 3): Fraction(3)})
nucleolus.solve({"1,2": 60, "1,3": 80, "2,3": 90, "1,2,3": 120})
nucleolus.solve({("a", "b"): 1, ("a", "b", "c"): 1}, players=["a", "b", "c"])
nucleolus.solve([0, 0, 1, 0, 1, 1, 2], players=["x", "y", "z"])
nucleolus.solve_voting("0.6", ["0.3", "0.3", "0.3"])
nucleolus.solve_voting(Fraction(1, 2), np.array([0.25, 0.25, 0.5]))
nucleolus.solve_voting(51, {"A": 50, "B": 30, "C": 20}, concept="shapley")
nucleolus.solve_voting(6, [4, 3, 2, 2], players=["A", "B", "C", "D"])

# Games.
g = nucleolus.Game({(1, 2): 60, (1, 3): 80, (2, 3): 90, (1, 2, 3): 120})
v = nucleolus.Game.voting(6, [4, 3, 2, 2], players=["A", "B", "C", "D"])
f = nucleolus.Game.from_function(lambda s: len(s) ** 2, ["A", "B", "C"])


def glove(masks: npt.NDArray[np.uint64]) -> npt.NDArray[np.float64]:
    left = (masks & 1) + (masks >> 1 & 1)
    return np.minimum(left, masks >> 2 & 1).astype(np.float64)


h = nucleolus.Game.from_function(glove, 3, vectorized=True)
names: tuple[object, ...] = g.players
kind: str = v.kind
for game in (g, v, f, h):
    result = nucleolus.solve(game, concept="nucleolus")
    assert pickle.loads(pickle.dumps(result)) == result
    assert pickle.loads(pickle.dumps(game)).description == game.description

# Files.
folder = pathlib.Path(tempfile.mkdtemp())
(folder / "game.txt").write_text("6 4 3 2 2")
read: nucleolus.Game = nucleolus.read(folder / "game.txt", voting=True)
nucleolus.solve(nucleolus.read(str(folder / "game.txt"), voting=True, format="text"))
nucleolus.solve_file(folder / "game.txt", voting=True, concept="banzhaf")

# Results.
res = nucleolus.solve_voting(6, [4, 3, 2, 2], players=["A", "B", "C", "D"])
exact = res.to_dict(exact=True)
floats = res.to_dict()
payoffs: npt.NDArray[np.float64] = res.payoffs
fractions: list[Fraction] | None = res.fractions
print(repr(res), str(res), res.game, res.players, res == res, hash(res), nucleolus.CONCEPTS)

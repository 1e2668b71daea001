"""Players with names, and games from a characteristic function."""
from fractions import Fraction

import numpy as np

import nucleolus

# Weights by name: the names reach the result.
council = nucleolus.solve_voting(51, {"Greens": 20, "Reds": 35, "Blues": 45})
print(council)
print(council.to_dict())                  # {name: float}
print(council.to_dict(exact=True))        # {name: Fraction}

# Coalitions of names, with the players listed once.
firms = ["north", "south", "east"]
r = nucleolus.solve({("north", "south"): 60, ("north", "east"): 80, ("south", "east"): 90,
                     ("north", "south", "east"): 120}, players=firms)
assert r.to_dict(exact=True)["north"] == Fraction(80, 3)


# A characteristic function: v takes a frozenset of names.
def glove_game(coalition):
    """Left gloves of ann and bob, a right glove of cy: a pair is worth 1."""
    left = len(coalition & {"ann", "bob"})
    right = len(coalition & {"cy"})
    return min(left, right)


gloves = nucleolus.Game.from_function(glove_game, ["ann", "bob", "cy"])
print(gloves, nucleolus.solve(gloves).to_dict())


# Vectorised: v takes a NumPy array of bit masks (bit i is the i-th player) and returns
# their values; it is called on blocks of a million coalitions, for games of 20 players and
# more at NumPy's speed.
def size_squared(masks):
    size = np.zeros(masks.shape, dtype=np.int64)
    for i in range(20):
        size += (masks >> np.uint64(i) & np.uint64(1)).astype(np.int64)
    return size * size


big = nucleolus.Game.from_function(size_squared, 20, vectorized=True)
result = nucleolus.solve(big)
print(big, result.payoffs[:3], result.certified)
assert result.fractions == [Fraction(20)] * 20

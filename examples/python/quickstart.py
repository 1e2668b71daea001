"""A first game: three firms that can share a plant, and a weighted vote."""
from fractions import Fraction

import nucleolus

# v(S) for each coalition that earns something; a coalition not named earns 0.
r = nucleolus.solve({(1, 2): 60, (1, 3): 80, (2, 3): 90, (1, 2, 3): 120})
print(repr(r))          # short decimals
print(r)                # the exact fractions
assert r.certified and r.fractions == [Fraction(80, 3), Fraction(110, 3), Fraction(170, 3)]

# A weighted voting game: quota 6, weights 4, 3, 2, 2.
v = nucleolus.solve_voting(6, [4, 3, 2, 2])
print(v.fractions, v.payoffs, v.levels)
assert v.fractions == [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)]

# Other solution concepts, by name (nucleolus.CONCEPTS lists them all).
for concept in ("prenucleolus", "per-capita", "least-core", "shapley", "banzhaf", "johnston"):
    print(concept, nucleolus.solve_voting(6, [4, 3, 2, 2], concept=concept).fractions)

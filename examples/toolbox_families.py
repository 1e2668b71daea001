"""Classic games by their constructors, checked against their closed forms."""

from fractions import Fraction

import nucleolus
from nucleolus import games

# The Talmud's estate of 200 and claims 100, 200, 300: the nucleolus is the Talmud rule.
print(nucleolus.solve(games.bankruptcy(200, [100, 200, 300])).fractions)

# An airport of three runway costs: the savings game's nucleolus is c_i minus
# Littlechild's charges: min(1/2, 2/3, 3/3) = 1/2 for the first plane, then
# min((2 - 1/2) / 2, (3 - 1/2) / 2) = 3/4 for the second, the rest 7/4 for the third.
costs = [1, 2, 3]
saved = nucleolus.solve(games.airport(costs)).fractions
print([c - s for c, s in zip(costs, saved)])
assert [c - s for c, s in zip(costs, saved)] == [Fraction(1, 2), Fraction(3, 4), Fraction(7, 4)]

# Properties, each with a witness when it fails.
p = nucleolus.properties(games.apex(4))
for name, verdict in p.items():
    print(f"{name}: {verdict!r}")

"""The core of a 3-player game: its vertices, a point tested, and the least core."""

import nucleolus
from nucleolus import games

# v({1}) = 1, v({1,2}) = 4, v({1,3}) = 3, v({2,3}) = 2, v(N) = 6, the others 0.
game = {(1,): 1, (1, 2): 4, (1, 3): 3, (2, 3): 2, (1, 2, 3): 6}
for vertex in nucleolus.core_vertices(game):
    print(vertex)

r = nucleolus.in_core(game, ["1.5", 2, "2.5"])
print(bool(r), r.most_violated, r.excess)  # x(1,2) = 3.5 falls short of v({1,2}) = 4

# The majority of three has an empty core; its least core is the centre, at epsilon 1/3.
print(nucleolus.least_core(games.symmetric([0, 1, 1])))

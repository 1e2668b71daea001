"""The Python lines of docs/concepts-more.md, with their answers checked."""
from fractions import Fraction

import nucleolus

pgi = nucleolus.solve_voting(4, [3, 1, 1, 1, 1], concept="public-good")
assert pgi.fractions == [Fraction(1, 3)] + [Fraction(1, 6)] * 4, pgi
assert pgi.counts == [4, 2, 2, 2, 2] and pgi.count_total == 12, pgi

gloves = [0, 0, 1, 0, 1, 0, 1]
owen = nucleolus.solve(gloves, concept="owen", partition=[[1], [2, 3]])
assert owen.fractions == [Fraction(1, 2), Fraction(1, 4), Fraction(1, 4)], owen

r = nucleolus.solve(gloves, concept="prekernel", point=["1/2", "1/4", "1/4"])
assert (r.in_set, r.surplus_difference, r.surplus_pair) == (False, Fraction(1, 2), (1, 2)), r
print("ok")

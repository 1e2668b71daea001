from fractions import Fraction

import numpy as np

import nucleolus

print(nucleolus.__version__)
print(nucleolus.solve_voting(6, [4, 3, 2, 2]))  # a weighted voting game

# v({1}), v({2}), v({1,2}), v({3}), v({1,3}), v({2,3}), v(N): ints, floats, strings, Fractions
r = nucleolus.solve([0, 0, "0.5", 0, Fraction(1, 3), 0.25, 1])
print(r.fractions, r.payoffs, r.certified, r.lps)

# The same game as a NumPy array, and as a dict of coalitions (missing ones are worth 0).
print(nucleolus.solve(np.array([0, 0, 0.5, 0, 1 / 3, 0.25, 1])).payoffs)
print(nucleolus.solve({(1, 2): 1, (1, 2, 3): 1}, prenucleolus=True).fractions)

# Game files, read as the program reads them.
print(nucleolus.solve_file("examples/dunmerel-general.txt").fractions)  # 20, 30, 50
print(nucleolus.solve_file("examples/karvos-4-3-2-2.txt", voting=True).fractions)

# Other concepts.
print(nucleolus.solve([0, 0, 1, 0, 1, 0, 1], concept="shapley").fractions)  # glove game: 2/3, 1/6, 1/6
print(nucleolus.solve_voting(2, [1, 1, 1], concept="least-core").epsilon)  # 1/3: the core is empty
print(nucleolus.solve_voting(6, [4, 3, 2, 2], concept="banzhaf").swings)

import nucleolus

r = nucleolus.solve_voting(6, [4, 3, 2, 2])  # quota 6, four players' weights
print(r.fractions, r.certified)  # [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)] True

# A general game: v({1}), v({2}), v({1,2}), v({3}), v({1,3}), v({2,3}), v(N), exactly.
r = nucleolus.solve([0, 0, "0.5", 0, "1/3", 0.25, 1])
print(r.fractions, r.payoffs)

print(nucleolus.solve([0, 0, 1, 0, 1, 0, 1], concept="shapley").fractions)  # 2/3, 1/6, 1/6

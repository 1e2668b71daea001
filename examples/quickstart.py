import nucleolus

r = nucleolus.solve_voting(6, [4, 3, 2, 2])  # quota 6, four players' weights
print(r.fractions, r.certified)  # [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)] True

# A general game: v({1}), v({2}), v({1,2}), v({3}), v({1,3}), v({2,3}), v(N), exactly.
r = nucleolus.solve([0, 0, "0.5", 0, "1/3", 0.25, 1])
print(r.fractions, r.payoffs)

print(nucleolus.solve([0, 0, 1, 0, 1, 0, 1], concept="shapley").fractions)  # 2/3, 1/6, 1/6

# Named players, a game from its characteristic function, a classic family.
r = nucleolus.solve({("A", "B"): 60, ("A", "C"): 80, ("B", "C"): 90, ("A", "B", "C"): 120},
                    players=["A", "B", "C"])
print(r.to_dict(exact=True))  # {'A': Fraction(80, 3), 'B': Fraction(110, 3), 'C': Fraction(170, 3)}
g = nucleolus.Game.from_function(lambda s: len(s) ** 2, ["x", "y", "z"])
print(nucleolus.solve(g, concept="shapley").to_dict())
print(nucleolus.solve(nucleolus.games.bankruptcy(200, [100, 200, 300])).fractions)  # the Talmud rule

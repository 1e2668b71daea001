"""The German Bundestag elected in 2021 as a weighted majority game (more than half of
its 736 seats): who is pivotal, by the Shapley-Shubik index and the nucleolus."""

import csv
import pathlib
from fractions import Fraction

import nucleolus
from nucleolus import games

rows = list(csv.DictReader(open(pathlib.Path(__file__).with_name("bundestag-2021.csv"))))
seats = {row["party"]: int(row["seats"]) for row in rows}
game = games.majority(seats, share=Fraction(1, 2))

shapley = nucleolus.solve(game, concept="shapley").fractions
core = nucleolus.solve(game).fractions
p = nucleolus.properties(game)
print(f"{'party':8} {'seats':>5} {'Shapley':>8} {'nucleolus':>9}")
for (party, s), phi, x in zip(seats.items(), shapley, core):
    print(f"{party:8} {s:5} {str(phi):>8} {str(x):>9}")
print("proper:", bool(p["proper"]), " strong:", bool(p["strong"]), " dummies:", p["dummies"].players)
assert p["dummies"].players == (6, 7)  # the Left's 39 seats and the SSW's one never decide

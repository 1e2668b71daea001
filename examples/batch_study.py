"""A study of many games in one call: the nucleolus of a parliament of five parties for
every seat count between two elections, solved in parallel, answers in input order.

    PYTHONPATH=build/python /usr/bin/python3 examples/batch_study.py
"""
import nucleolus


def parliaments():
    # 101 seats shared by five parties; party 1 gains what party 2 loses, seat by seat.
    for moved in range(0, 21, 4):
        yield {"quota": 51, "weights": [30 + moved, 28 - moved, 20, 13, 10]}


if __name__ == "__main__":  # the pool's processes import this file too
    games = list(parliaments())
    for game, r in zip(games, nucleolus.solve_many(games, workers=2)):
        shown = " ".join(str(x) for x in r.fractions) if r.certified else r.reason
        print(f"seats {game['weights']}: {shown}")

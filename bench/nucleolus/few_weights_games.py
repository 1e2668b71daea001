"""Voting game files of many players of few distinct weights, for timing the typed path.

    /usr/bin/python3 bench/nucleolus/few_weights_games.py N K W P/Q SEED > game.txt

K distinct weights drawn (random.Random(SEED)) from 1..W, each of the N players given one of
them; the quota is the total times P/Q, rounded down, plus one. With W = 0 the weights are
typed_bench's own: K values spread over 1..100, drawn with seed 1000 N + K.
"""
import random
import sys


def main():
    n, k, w, share, seed = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
    if w == 0:
        draw = random.Random(1000 * n + k)
        values = [1 + (i * 99) // (k - 1) if k > 1 else 1 for i in range(k)]
    else:
        draw = random.Random(seed)
        values = draw.sample(range(1, w + 1), k)
    weights = [draw.choice(values) for _ in range(n)]
    p, q = map(int, share.split("/"))
    print(sum(weights) * p // q + 1)
    print(" ".join(map(str, weights)))


if __name__ == "__main__":
    main()

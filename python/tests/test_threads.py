"""Solves release the GIL: two threads solve at once while the main thread runs on."""
import threading
import time

import numpy as np

import nucleolus


def voting_game(n, seed):
    weights = [int(w) for w in np.random.default_rng(seed).integers(1, 1000, n)]
    return sum(weights) // 2 + 1, weights


def test_two_threads_solve_two_games_at_once():
    games = [voting_game(600, seed) for seed in (1, 2)]  # about 0.25 s each
    alone = [nucleolus.solve_voting(q, w).fractions for q, w in games]
    spans, results = [None, None], [None, None]

    def run(k):
        start = time.monotonic()
        results[k] = nucleolus.solve_voting(*games[k]).fractions
        spans[k] = (start, time.monotonic())

    threads = [threading.Thread(target=run, args=(k,)) for k in (0, 1)]
    ticks = []
    for t in threads:
        t.start()
    while any(t.is_alive() for t in threads):
        ticks.append(time.monotonic())
        time.sleep(0.005)
    for t in threads:
        t.join()
    assert results == alone
    # Both solves ran at the same time, and the main thread ran Python meanwhile.
    both = (max(s[0] for s in spans), min(s[1] for s in spans))
    assert both[0] < both[1]
    assert sum(both[0] < t < both[1] for t in ticks) >= 3

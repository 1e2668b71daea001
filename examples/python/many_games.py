"""Results as values: compare, hash, pickle, and run in a process pool."""
import concurrent.futures

import nucleolus


def solved(quota):
    return nucleolus.solve_voting(quota, {"A": 4, "B": 3, "C": 2, "D": 2})


if __name__ == "__main__":
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(solved, range(6, 12)))
    for quota, r in zip(range(6, 12), results):
        print(quota, r)
    # Equal answers compare equal, whatever the run took, and hash alike.
    assert results[0] == solved(6) and hash(results[0]) == hash(solved(6))
    print(len(set(results)), "distinct answers")
    # Games pickle too (a game from a file by its path).
    game = nucleolus.Game.from_function(lambda s: len(s) ** 2, 4)
    with concurrent.futures.ProcessPoolExecutor(max_workers=1) as pool:
        print(pool.submit(nucleolus.solve, game).result())

"""nucleolus.solve_many against a sequential loop, and a Dask LocalCluster against the pool.

Families: general games of 12-16 players (random values) and voting games of 200 players
(random integer weights, quota half the total). For each: the loop over nucleolus.solve /
solve_voting with the default OpenMP team, solve_many on the local pool (one process per
core, one thread each), and solve_many on a LocalCluster of as many one-thread workers.
The answers are checked equal; the speed-up per core and Dask's cost per game are printed.

    PYTHONPATH=build/python /usr/bin/python3 bench/nucleolus/batch_bench.py [--general 2000]
        [--voting 200] [--workers N] [--no-dask] [--program build/nucleolus]

With --program, also the program on the voting games as files: one process against --jobs.
"""
import argparse
import os
import subprocess
import tempfile
import time

import numpy as np

import nucleolus
import nucleolus.batch


def general_games(count, seed=29):
    rng = np.random.default_rng(seed)
    sizes = {n: np.array([bin(m).count("1") for m in range(1, 2**n)]) for n in range(12, 17)}
    games = []
    for k in range(count):
        n = 12 + k % 5
        # float64, which the module reads in place, as a study's arrays usually are.
        v = np.floor(rng.random(2**n - 1) * 100 * sizes[n])
        v[sizes[n] == 1] = 0
        v[-1] = 100 * n
        games.append(v)
    return games


def voting_games(count, players=200, seed=31):
    rng = np.random.default_rng(seed)
    games = []
    for _ in range(count):
        w = [int(x) for x in rng.integers(1, 1000, players)]
        games.append({"quota": sum(w) // 2 + 1, "weights": w})
    return games


def loop(games):
    out = []
    for g in games:
        if isinstance(g, dict):
            out.append(nucleolus.solve_voting(g["quota"], g["weights"]))
        else:
            out.append(nucleolus.solve(g))
    return out


def answers(results):
    return [(r.certified, r.fractions) for r in results]


def timed(run):
    start = time.perf_counter()
    results = run()
    return time.perf_counter() - start, results


def program_jobs(program, games, jobs):
    with tempfile.TemporaryDirectory() as d:
        files = []
        for k, g in enumerate(games):
            files.append(os.path.join(d, f"{k}.json"))
            with open(files[-1], "w") as f:
                f.write(f'{{"quota": {g["quota"]}, "weights": {g["weights"]}}}')
        lines = {}
        for label, extra in (("one process", []), (f"--jobs {jobs}", ["--jobs", str(jobs)])):
            start = time.perf_counter()
            run = subprocess.run([program, "--json", *extra, *files], capture_output=True,
                                 text=True, check=True)
            lines[label] = time.perf_counter() - start, len(run.stdout.splitlines())
        (t1, n1), (tj, nj) = lines.values()
        assert n1 == nj == len(games)
        print(f"program, {len(games)} voting files: one process {t1:.2f} s, --jobs {jobs} "
              f"{tj:.2f} s, speed-up {t1 / tj:.2f}, per core {t1 / tj / jobs:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--general", type=int, default=2000)
    parser.add_argument("--voting", type=int, default=200)
    parser.add_argument("--workers", type=int, default=None)
    parser.add_argument("--no-dask", action="store_true")
    parser.add_argument("--program", help="the nucleolus program, for its --jobs")
    args = parser.parse_args()
    cores = nucleolus.batch._cores()
    workers = args.workers or cores
    print(f"cores {cores}, pool workers {workers}, load average {os.getloadavg()[0]:.1f} at start")
    client = cluster = None
    if not args.no_dask:
        import distributed
        cluster = distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                           processes=True, dashboard_address=":0",
                                           silence_logs=50)
        client = distributed.Client(cluster)
    tiny = [{"quota": 2, "weights": [1, 1, 1]}] * workers
    t_start, _ = timed(lambda: list(nucleolus.solve_many(tiny, workers=workers)))
    print(f"starting the pool and a game per worker: {t_start:.2f} s (twice in every pool time below)")
    print(f"{'family':<24}{'games':>6}{'loop s':>9}{'pool s':>9}{'speed-up':>9}"
          f"{'per core':>9}{'dask s':>9}{'dask ms/game':>13}")
    for name, games in (("general, 12-16 players", general_games(args.general)),
                        ("voting, 200 players", voting_games(args.voting))):
        if not games:
            continue
        # Loop and pool take turns over halves of the games, so that a machine whose load
        # changes meanwhile weighs on both alike.
        t_loop = t_pool = 0.0
        sequential, pooled = [], []
        for part in (games[:len(games) // 2], games[len(games) // 2:]):
            t, r = timed(lambda: loop(part))
            t_loop += t
            sequential += r
            t, r = timed(lambda: list(nucleolus.solve_many(part, workers=workers)))
            t_pool += t
            pooled += r
        assert answers(pooled) == answers(sequential), name
        speed = t_loop / t_pool
        row = f"{name:<24}{len(games):>6}{t_loop:>9.2f}{t_pool:>9.2f}{speed:>9.2f}{speed / workers:>9.2f}"
        if client is not None:
            t_dask, dasked = timed(lambda: list(nucleolus.solve_many(games, client=client)))
            assert answers(dasked) == answers(sequential), name
            row += f"{t_dask:>9.2f}{1000 * (t_dask - t_pool) / len(games):>13.2f}"
        print(row, flush=True)
        engine = [sum(r.seconds + r.certify_seconds for r in rs) for rs in (sequential, pooled)]
        print(f"  the engine's own seconds, summed: loop {engine[0]:.2f}, pool {engine[1]:.2f}")
    if args.general:
        # The pool's own cost, apart from the machine's other load: one worker of one
        # thread against a loop of one thread, over the same games.
        part = general_games(min(args.general, 500))
        saved = nucleolus._nucleolus.threads()
        nucleolus._nucleolus.set_threads(1)
        t_one, _ = timed(lambda: loop(part))
        nucleolus._nucleolus.set_threads(saved)
        t_worker, _ = timed(lambda: list(nucleolus.solve_many(part, workers=1, threads_per_game=1)))
        print(f"one worker against a one-thread loop, {len(part)} general games: "
              f"{1000 * t_worker / len(part):.2f} against {1000 * t_one / len(part):.2f} ms a game "
              f"(ratio {t_worker / t_one:.2f}, its start included)")
    if args.program and args.voting:
        program_jobs(args.program, voting_games(args.voting), workers)
    print(f"load average {os.getloadavg()[0]:.1f} at the end")
    if client is not None:
        client.close()
        cluster.close()


if __name__ == "__main__":
    main()

"""solve_many on a local pool and on a Dask cluster: a sequential loop's answers, in order,
with failures in their places, and no game lost when a worker dies."""
import doctest
import json
import os
import pathlib
import pickle
import signal
import subprocess
import sys
from fractions import Fraction

import numpy as np
import pytest

import nucleolus
import nucleolus.batch

# Nearly tied values, wide magnitudes and long decimals, as exact strings.
HARD = ["0.1", "1e-9", "1234567.000000000000000000001", "1/3", "2/7", "1000000.0000000001",
        "7654321.123456789123456789"]


def mixed_games(tmp_path, count=200):
    """(game for solve_many, the sequential call that solves it) in a mix of every kind."""
    rng = np.random.default_rng(29)
    rules = tmp_path / "rules"
    rules.mkdir(exist_ok=True)
    cases = []
    for k in range(count):
        kind = k % 8
        if kind in (0, 1):
            n = int(rng.integers(3, 8))
            values = rng.integers(-5, 60, 2**n - 1).astype(np.float64)
            values[-1] = 200 + k
            cases.append((values, lambda v=values: nucleolus.solve(v)))
        elif kind == 2:
            weights = [int(w) for w in rng.integers(1, 50, int(rng.integers(5, 40)))]
            game = {"quota": sum(weights) // 2 + 1, "weights": weights}
            cases.append((game, lambda g=game: nucleolus.solve_voting(g["quota"], g["weights"])))
        elif kind == 3:
            weights = [str(int(w)) for w in rng.integers(1, 9, 7)]
            game = {"all": [{"quota": "9/2", "weights": weights},
                            {"quota": 4, "weights": [1] * 7}]}
            path = rules / f"{k}.json"
            path.write_text(json.dumps(game))
            cases.append((game, lambda p=path: nucleolus.solve_file(p)))
        elif kind == 4:
            cases.append((HARD, lambda: nucleolus.solve(HARD)))
        elif kind == 5:
            path = tmp_path / f"{k}.txt"
            path.write_text(" ".join(str(int(v)) for v in rng.integers(0, 9, 7)) + "\n")
            cases.append((str(path), lambda p=path: nucleolus.solve_file(p)))
        elif kind == 6:
            bad = [[1, 2], {"quota": -1, "weights": [1, 2]}, str(tmp_path / "missing.txt"),
                   {"quota": 1, "weight": [1]}][k // 8 % 4]
            cases.append((bad, None))
        else:
            # A Game cannot leave this process: solved here, in its place.
            game = nucleolus.read(tmp_path / f"{k - 2}.txt")
            cases.append((game, lambda g=game: nucleolus.solve(g)))
    return cases


def answer(r):
    """What a result says, without its clock times."""
    if isinstance(r, nucleolus.Failure):
        return ("failed", r.index, type(r.error).__name__)
    return (r.concept, r.certified, r.reason, r.fractions, r.payoffs.tolist(), r.levels.tolist(),
            r.level_fractions, r.epsilon, r.swings)


def sequential(cases):
    out = []
    for index, (_, call) in enumerate(cases):
        try:
            if call is None:
                raise ValueError("not a game")
            out.append(answer(call()))
        except ValueError:
            out.append(("failed", index, "ValueError"))
    return out


def test_the_local_pool_gives_the_loop_s_answers_in_order(tmp_path):
    cases = mixed_games(tmp_path)
    expected = sequential(cases)
    got = [answer(r) for r in nucleolus.solve_many(g for g, _ in cases)]
    assert got == expected
    assert 25 <= sum(a[0] == "failed" for a in got) < 100


def test_large_arrays_through_shared_memory_give_the_loop_s_answers():
    rng = np.random.default_rng(14)
    sizes = np.array([bin(m).count("1") for m in range(1, 2**14)])
    games = []
    for k in range(6):
        v = np.floor(rng.random(2**14 - 1) * 100 * sizes) + 1e-9 * k  # near-integers
        v[sizes == 1] = 0
        v[-1] = 1400
        if k == 3:
            v[0] = 5000  # no imputation: a Failure from a shared block
        games.append(v.astype(np.float32) if k == 4 else v)
    expected = []
    for v in games:
        try:
            expected.append(answer(nucleolus.solve(v)))
        except ValueError:
            expected.append(("failed", 3, "ValueError"))
    blocks = {f for f in os.listdir("/dev/shm") if f.startswith("psm_")}
    assert [answer(r) for r in nucleolus.solve_many(games, workers=3, chunk_size=2)] == expected
    # Every block freed (others' processes may hold blocks of their own).
    assert not {f for f in os.listdir("/dev/shm") if f.startswith("psm_")} - blocks


def test_concept_certify_threads_and_results_that_pickle(tmp_path):
    games = [[0, 0, 1, 0, 1, 0, 1], {"quota": 6, "weights": [4, 3, 2, 2]}]
    shapley = list(nucleolus.solve_many(games, "shapley", workers=2, threads_per_game=1))
    assert shapley[0].fractions == [Fraction(2, 3), Fraction(1, 6), Fraction(1, 6)]
    assert shapley[1].swings is not None
    loose = list(nucleolus.solve_many(games, certify=False, workers=1, chunk_size=1))
    assert [r.reason for r in loose] == ["not checked (certify=False)"] * 2
    for r in shapley + [nucleolus.Failure(3, ValueError("no"))]:
        assert answer(pickle.loads(pickle.dumps(r))) == answer(r)
    with pytest.raises(ValueError, match="concept"):
        nucleolus.solve_many(games, "bargaining-set")


def test_a_generator_is_read_only_as_far_as_the_chunks_in_flight():
    taken = []

    def games():
        for k in range(10_000):
            taken.append(k)
            yield {"quota": 2, "weights": [1, 1, 1]}

    results = nucleolus.solve_many(games(), workers=2, chunk_size=4)
    first = next(results)
    assert first.fractions == [Fraction(1, 3)] * 3
    assert len(taken) < 200  # the chunks in flight and those held behind the first
    results.close()


def descendants():
    """Processes below this one, as {pid: parent pid}."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    below, frontier = {}, {os.getpid()}
    while frontier:
        frontier = {p for p, q in parents.items() if q in frontier and p not in below}
        below.update({p: parents[p] for p in frontier})
    return below


def test_a_local_worker_killed_mid_batch_loses_no_game(tmp_path):
    cases = mixed_games(tmp_path, 120)
    expected = sequential(cases)
    results = nucleolus.solve_many((g for g, _ in cases), workers=3, chunk_size=2)
    got = [answer(next(results))]
    # The pool's workers are the children of multiprocessing's fork server.
    tree = descendants()
    servers = {p for p in tree if b"forkserver" in pathlib.Path(f"/proc/{p}/cmdline").read_bytes()}
    workers = [p for p, q in tree.items() if q in servers]
    assert workers
    os.kill(workers[0], signal.SIGKILL)
    got += [answer(r) for r in results]
    assert got == expected


def test_the_module_s_examples_run():
    assert doctest.testmod(nucleolus.batch).failed == 0


@pytest.fixture(scope="module")
def cluster():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0", silence_logs=50) as c:
        with distributed.Client(c) as client:
            yield client


def test_a_dask_cluster_gives_the_loop_s_answers_in_order(tmp_path, cluster):
    cases = mixed_games(tmp_path)
    expected = sequential(cases)
    got = [answer(r) for r in nucleolus.solve_many((g for g, _ in cases), client=cluster,
                                                   progress=True)]
    assert got == expected


def test_a_dask_worker_killed_mid_batch_loses_no_game(tmp_path, cluster):
    cases = mixed_games(tmp_path)
    expected = sequential(cases)
    results = nucleolus.solve_many((g for g, _ in cases), client=cluster, chunk_size=4)
    got = [answer(next(results))]
    pids = cluster.run(os.getpid)
    os.kill(next(iter(pids.values())), signal.SIGKILL)
    got += [answer(r) for r in results]
    assert got == expected


EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"
PROGRAM = os.environ.get("NUCLEOLUS_BINARY")


def test_the_guide_s_study_runs():
    run = subprocess.run([sys.executable, str(EXAMPLES / "batch_study.py")], capture_output=True,
                         text=True, check=True, timeout=120)
    lines = run.stdout.splitlines()
    assert len(lines) == 6
    assert lines[0] == "seats [30, 28, 20, 13, 10]: 2/7 2/7 1/7 1/7 1/7"


@pytest.mark.skipif(not PROGRAM, reason="NUCLEOLUS_BINARY names the program (CTest sets it)")
def test_the_slurm_array_job_shares_the_list_out(tmp_path):
    files = []
    for k in range(5):
        files.append(tmp_path / f"g{k}.json")
        files[-1].write_text(f'{{"quota": {2 + k % 2}, "weights": [1, 1, 1]}}\n')
    (tmp_path / "list.txt").write_text("".join(f"{f}\n" for f in files))
    for task in (3, 4):  # an array --array=3-4: two tasks
        env = dict(os.environ, NUCLEOLUS=PROGRAM, OUT_DIR=str(tmp_path), SLURM_ARRAY_TASK_ID=str(task),
                   SLURM_ARRAY_TASK_MIN="3", SLURM_ARRAY_TASK_COUNT="2", SLURM_CPUS_PER_TASK="2")
        subprocess.run(["bash", str(EXAMPLES / "slurm-array.sh"), str(tmp_path / "list.txt")],
                       env=env, check=True, timeout=60)
    shares = [[json.loads(line)["file"] for line in (tmp_path / f"nucleolus-{t}.jsonl").read_text().splitlines()]
              for t in (0, 1)]
    assert shares == [[str(f) for f in files[0::2]], [str(f) for f in files[1::2]]]


def test_a_script_without_the_main_guard_is_told_so(tmp_path):
    script = tmp_path / "unguarded.py"
    script.write_text("import nucleolus\nlist(nucleolus.solve_many([[0, 0, 1]] * 4, workers=2))\n")
    run = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=120)
    assert run.returncode != 0
    # (The resource tracker may add its own lines about the processes that ended.)
    assert ("RuntimeError" in run.stderr or "_CannotStart" in run.stderr) and (
        "as they start: a script that calls solve_many must do so under "
        "'if __name__ == \"__main__\":', as the processes import it") in run.stderr

#!/usr/bin/python3
"""The Python module's overhead against the program, on the same .npy files.

    PYTHONPATH=build/python /usr/bin/python3 bench/nucleolus/python_bench.py [--sizes 22,24,26]

For each n: an int64 and a float64 game (the same values, one in each dtype) and a game of
generic doubles ("doubles": v(S) = |S| (1 + u), u uniform), each written as .npy;
`build/nucleolus --json` on it (wall and peak RSS of the process), and a Python process
running `nucleolus.solve(np.load(f))` (the call's wall, and the process' peak RSS), each the
median of --repeat runs; at
--function-size (24) also `Game.from_function` of the vectorised function that made the
file, against solving the file. Every run in its own process, so peak RSS is its own; this
one imports no NumPy and holds no game, since a child's peak RSS starts from its parent's.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time
from typing import Any

ROOT = pathlib.Path(__file__).resolve().parents[2]


_POP16: list[Any] = []  # the bits of every 16-bit number, made at the first call


def game(masks: Any, n: int) -> Any:
    """v(S) = |S| * h(S) with h a hash in 0..127, and v(N) = 200 n: integers, imputations."""
    import numpy as np
    if not _POP16:
        _POP16.append(np.array([bin(k).count("1") for k in range(1 << 16)], dtype=np.int64))
    pop16 = _POP16[0]
    size = pop16[masks & 0xFFFF] + pop16[masks >> np.uint64(16) & np.uint64(0xFFFF)]
    h = (masks * np.uint64(2654435761) >> np.uint64(20) & np.uint64(127)).astype(np.int64)
    v = size * h
    return np.where(masks == np.uint64((1 << n) - 1), 200 * n, v)


def doubles(masks: Any, n: int) -> Any:
    """v(S) = |S| (1 + u), u uniform (17-digit doubles), and v(N) = 2 n."""
    import numpy as np
    size = np.zeros(len(masks), dtype=np.int64)
    for bit in range(n):
        size += (masks >> np.uint64(bit) & np.uint64(1)).astype(np.int64)
    v = size * (1 + np.random.default_rng(5).random(len(masks)))
    return np.where(masks == np.uint64((1 << n) - 1), 2.0 * n, v)


CHILD_WRITE = """
import sys, numpy as np
sys.path.insert(0, sys.argv[3])
from python_bench import game, doubles
n = int(sys.argv[1])
masks = np.arange(1, 1 << n, dtype=np.uint64)
kind = sys.argv[4]
np.save(sys.argv[2], doubles(masks, n) if kind == "doubles" else game(masks, n).astype(kind))
"""

CHILD_SOLVE = """
import sys, time, numpy as np, nucleolus
t = time.perf_counter()
a = np.load(sys.argv[1])
loaded = time.perf_counter()
r = nucleolus.solve(a)
print(time.perf_counter() - t, loaded - t, r.certified)
"""

CHILD_FUNCTION = """
import sys, time, numpy as np, nucleolus
sys.path.insert(0, sys.argv[2])
from python_bench import game
n = int(sys.argv[1])
t = time.perf_counter()
r = nucleolus.solve(nucleolus.Game.from_function(lambda m: game(m, n), n, vectorized=True))
print(time.perf_counter() - t, r.certified)
"""


def run(command: list[str]) -> tuple[float, float, str]:
    """Wall seconds, peak RSS in MB and standard output of one process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    out = child.stdout.read() if child.stdout else ""
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    return wall, usage.ru_maxrss / 1024, out


def median(command: list[str], repeat: int) -> tuple[float, float, str]:
    """run() `repeat` times: the median wall and RSS, and the first output's first field
    replaced by the median of that field (a time the child measured itself)."""
    runs = [run(command) for _ in range(repeat)]
    walls = sorted(r[0] for r in runs)
    rss = sorted(r[1] for r in runs)
    middle = repeat // 2
    if not runs[0][2].startswith("{"):  # a Python child: "seconds [load seconds] certified"
        fields = [r[2].split() for r in runs]
        times = [sorted(float(f[k]) for f in fields)[middle] for k in range(len(fields[0]) - 1)]
        return walls[middle], rss[middle], " ".join([*map(str, times), fields[0][-1]])
    return walls[middle], rss[middle], runs[0][2]


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="22,24,26")
    parser.add_argument("--function-size", type=int, default=24)
    parser.add_argument("--program", default=str(ROOT / "build" / "nucleolus"))
    parser.add_argument("--repeat", type=int, default=5, help="runs per figure (the median)")
    args = parser.parse_args()
    python = [sys.executable, "-c"]
    here = str(pathlib.Path(__file__).resolve().parent)
    print("| n | dtype | program s | solve(np.load) s | of which np.load s | ratio | ratio "
          "without np.load | program MB | Python MB | ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as folder:
        for n in map(int, args.sizes.split(",")):
            for dtype in ("int64", "float64", "doubles"):
                path = pathlib.Path(folder) / f"game-{n}.npy"
                run(python + [CHILD_WRITE, str(n), str(path), here, dtype])
                wall, rss, _ = median([args.program, "--json", str(path)], args.repeat)
                _, py_rss, out = median(python + [CHILD_SOLVE, str(path)], args.repeat)
                seconds, load, certified = out.split()
                assert certified == "True", out
                total, read = float(seconds), float(load)
                print(f"| {n} | {dtype} | {wall:.2f} | {total:.2f} | {read:.2f} | "
                      f"{total / wall:.2f} | {(total - read) / wall:.2f} | {rss:.0f} | "
                      f"{py_rss:.0f} | {py_rss / rss:.2f} |")
                if n == args.function_size and dtype == "int64":
                    _, _, out = median(python + [CHILD_SOLVE, str(path)], args.repeat)
                    from_file = float(out.split()[0])
                    _, fn_rss, out = median(python + [CHILD_FUNCTION, str(n), here], args.repeat)
                    from_function = float(out.split()[0])
                    function_row = (f"Game.from_function (vectorised), n = {n}: "
                                    f"{from_function:.2f} s against solve(np.load) "
                                    f"{from_file:.2f} s: {from_function / from_file:.2f} x, "
                                    f"{fn_rss:.0f} MB")
                path.unlink()
    print()
    if args.function_size in map(int, args.sizes.split(",")):
        print(function_row)


if __name__ == "__main__":
    main()

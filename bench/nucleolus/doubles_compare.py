#!/usr/bin/python3
"""Two builds of the program on many generated games of float64 values: whether each prints
the same certificate (certified, exact path, fractions, level fractions, exit status).

    /usr/bin/python3 bench/nucleolus/doubles_compare.py build/nucleolus /work/baseline/nucleolus [--sizes 3,5,7]

Games: generic doubles, near ties (rounded values moved far below the LPs' tolerance, which
take the exact path), magnitudes from 10^-12 to 10^12, long decimals, values near 10^-300,
symmetric and additive games; v(N) mostly raised so that imputations exist. Each as .npy,
as `repr` text and as `%.17g` text, for the nucleolus, the prenucleolus and per capita (past
16 players the .npy nucleolus alone).
"""

from __future__ import annotations

import argparse
import json
import subprocess
import tempfile
from typing import Any, Iterator

import numpy as np


def games(n: int, rng: Any) -> Iterator[tuple[str, Any]]:
    m = np.arange(1, 2**n)
    size = np.array([bin(x).count("1") for x in m], dtype=float)
    count = len(m)
    yield "generic", size * (1 + rng.random(count))
    yield "neighbours", np.nextafter(size * 1.1, 10 * size * rng.integers(0, 2, count) + 1)
    yield "wide", 10.0 ** rng.integers(-12, 12, count) * rng.random(count)
    yield "long", np.round(size * (1 + rng.random(count)), 3) + 1e-9 * rng.random(count)
    yield "tiny", size * 1e-300 * (1 + rng.random(count))
    v = size * (1 + rng.random(count))
    v[rng.integers(0, count, count // 3)] = 0.1 * size.mean()
    yield "mixed", v
    own = rng.random(n)
    yield "additive", np.array([own[[i for i in range(n) if x >> i & 1]].sum() for x in m])
    v = 0.1 * size**2 + 0.3
    v[-1] = 0.1 * n * n
    yield "symmetric", v
    yield "jitter", size * (1 + rng.random(count)) + 1e-14 * rng.random(count)
    yield "ties", np.round(size * (1 + rng.random(count) * 0.2), 1) + 1e-11 * rng.random(count)
    yield "ties15", np.round(size * (1 + rng.random(count) * 0.2), 2) + 1e-15 * size * rng.random(count)


def outcome(program: str, args: list[str]) -> tuple[Any, ...]:
    run = subprocess.run([program, "--json", *args], capture_output=True, text=True)
    try:
        j = json.loads(run.stdout.splitlines()[0])
    except (IndexError, ValueError):
        return ("no JSON", run.returncode, run.stderr.strip()[:200])
    return (j.get("certified"), j.get("exact_path"), j.get("fractions"), j.get("level_fractions"), run.returncode)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("new")
    parser.add_argument("old")
    parser.add_argument("--sizes", default="3,5,7,9,11,13")
    args = parser.parse_args()
    rng = np.random.default_rng(31)
    runs = differ = 0
    with tempfile.TemporaryDirectory() as folder:
        for n in map(int, args.sizes.split(",")):
            for name, v in games(n, rng):
                if name != "additive" and rng.random() < 0.8:
                    v[-1] = max(v[-1], sum(v[(1 << i) - 1] for i in range(n)) * (1 + rng.random()))
                npy, text, g17 = (f"{folder}/{name}{n}.{e}" for e in ("npy", "txt", "g17"))
                np.save(npy, v)
                with open(text, "w") as f:
                    f.write(" ".join(repr(float(x)) for x in v))
                with open(g17, "w") as f:
                    f.write(" ".join("%.17g" % x for x in v))
                for path in (npy, text, g17):
                    for concept in ([], ["--prenucleolus"], ["--concept", "per-capita"]):
                        if n > 16 and (concept or path != npy):
                            continue
                        extra = concept + ([] if path == npy else ["--order", "binary", "--format", "text"])
                        a, b = outcome(args.new, [*extra, path]), outcome(args.old, [*extra, path])
                        runs += 1
                        if a != b:
                            differ += 1
                            print("DIFFERENT", name, n, path[-3:], extra, a, b)
    print(f"{runs} runs, {differ} different")


if __name__ == "__main__":
    main()

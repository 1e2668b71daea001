"""Voting games of 31-70 players with tied weights, certified or not, by program.

    /usr/bin/python3 bench/nucleolus/tied_weights_bench.py PROGRAM [PROGRAM ...] [--games 48] [--timeout 90]

Each game (random.Random(777), in turn): n in 31..70 players, k in 2..12 distinct weights
drawn from 1..100, 10^4..10^6, 10^9..2 10^9 or 10^20..2 10^20, each player given one of them,
the quota the total times 1/2, 1/3, 2/2 or 2/3 rounded down, plus one. Every program runs
every game (`--voting --json -q`, one at a time); the table gives, by weight range, how many
came back certified and the slowest whole run, then the games where the programs disagree
(certified or not, or in the fractions).
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

RANGES = [(1, 100), (10**4, 10**6), (10**9, 2 * 10**9), (10**20, 2 * 10**20)]


def games(count):
    draw = random.Random(777)
    out = []
    for _ in range(count):
        n, k = draw.randint(31, 70), draw.randint(2, 12)
        lo, hi = draw.choice(RANGES)
        values = draw.sample(range(lo, hi), k) if hi - lo < 10**7 else [draw.randint(lo, hi) for _ in range(k)]
        weights = [draw.choice(values) for _ in range(n)]
        quota = sum(weights) * draw.choice([1, 2]) // draw.choice([2, 3]) + 1
        out.append(((lo, hi), f"{quota}\n{' '.join(map(str, weights))}\n"))
    return out


def run(program, path, timeout):
    start = time.monotonic()
    try:
        done = subprocess.run([program, "--voting", "--json", "-q", path], capture_output=True, text=True,
                              timeout=timeout)
        line = json.loads(done.stdout) if done.stdout.strip() else {}
    except (subprocess.TimeoutExpired, json.JSONDecodeError):
        line = {}
    return time.monotonic() - start, bool(line.get("certified")), line.get("fractions")


def main():
    args = sys.argv[1:]
    count, timeout, programs = 48, 90.0, []
    while args:
        a = args.pop(0)
        if a == "--games":
            count = int(args.pop(0))
        elif a == "--timeout":
            timeout = float(args.pop(0))
        else:
            programs.append(a)
    if not programs:
        sys.exit(__doc__)
    tally = {}  # (range, program) -> [games, certified, slowest]
    differ = []
    with tempfile.TemporaryDirectory() as folder:
        for index, (span, text) in enumerate(games(count)):
            path = os.path.join(folder, f"g{index:02d}.txt")
            with open(path, "w") as f:
                f.write(text)
            answers = []
            for p in programs:
                seconds, certified, fractions = run(p, path, timeout)
                t = tally.setdefault((span, p), [0, 0, 0.0])
                t[0] += 1
                t[1] += certified
                t[2] = max(t[2], seconds)
                answers.append((certified, fractions, seconds))
            kinds = {(c, tuple(f) if c and f else None) for c, f, _ in answers}
            if len(kinds) > 1:
                players = len(text.split()) - 1
                types = len(set(text.split()[1:]))
                differ.append((index, players, types, span, answers))
    print("| weights | " + " | ".join(f"{os.path.basename(os.path.dirname(p)) or p}: certified, slowest s" for p in programs) + " |")
    print("|---|" + "---|" * len(programs))
    for span in RANGES:
        cells = []
        for p in programs:
            if (span, p) in tally:
                g, c, s = tally[(span, p)]
                cells.append(f"{c} / {g}, {s:.2f}")
        if cells:
            print(f"| {span[0]:.0e}..{span[1]:.0e} | " + " | ".join(cells) + " |")
    for index, players, types, span, answers in differ:
        shown = "; ".join(f"{'certified' if c else 'not'} {s:.2f} s" for c, _, s in answers)
        print(f"game {index}: {players} players, {types} weights in {span[0]:.0e}..{span[1]:.0e}: {shown}")


if __name__ == "__main__":
    main()

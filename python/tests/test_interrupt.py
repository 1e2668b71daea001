"""Ctrl-C stops a long solve with KeyboardInterrupt."""
import os
import pathlib
import signal
import subprocess
import sys
import time

CHILD = r"""
import numpy as np, nucleolus
weights = [int(w) for w in np.random.default_rng(1).integers(1, 1001, 3000)]
print("solving", flush=True)
# About 10 s: 2 s of seeds and their interior duals, then the exact cover's lifting.
nucleolus.solve_voting(sum(weights) // 2 + 1, weights)
print("finished", flush=True)
"""


def test_ctrl_c_stops_a_long_solve():
    package = pathlib.Path(__import__("nucleolus").__file__).parents[1]
    env = dict(os.environ, PYTHONPATH=str(package))
    child = subprocess.Popen([sys.executable, "-c", CHILD], env=env, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        assert child.stdout.readline() == "solving\n"
        time.sleep(1.0)  # into the seeds or their interior duals
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        out, err = child.communicate(timeout=20)
        stopped = time.monotonic() - sent
    finally:
        child.kill()
    assert "KeyboardInterrupt" in err and "finished" not in out
    assert child.returncode != 0
    # Polled every 50 ms; the bound leaves room for a loaded machine, far below the solve.
    assert stopped < 5, stopped

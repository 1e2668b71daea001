"""Out of memory inside a solve is a MemoryError, and the interpreter lives on: under
address-space limits from too small to enough, each solve either ends or raises it, whether
a parallel pass or GMP's allocator ran short."""
import os
import subprocess
import sys

import pytest

SCRIPT = r"""
import resource, sys
limit = int(sys.argv[1]) * 1000000
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import numpy as np
import nucleolus
n = 20
rng = np.random.default_rng(1)
size = np.array([bin(m).count("1") for m in range(1, 2**n)])
# int64s past 2^53, each held as a rational (doubles are not: each is its shortest decimal,
# made only where needed), so that GMP allocates in the certificate's parallel passes
values = np.where(size == 1, 0, size * 10**16 + rng.integers(0, 10**16, 2**n - 1))
values[-1] = 2 * 10**18
try:
    print("solved", nucleolus.solve(values).certified)
except MemoryError as e:
    print("MemoryError:", e)
print("alive")
"""


@pytest.mark.skipif(bool(os.environ.get("NUCLEOLUS_SANITIZED")), reason="the sanitizers need no address limit")
def test_out_of_memory_is_a_memory_error():
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    outcomes = []
    for mb in (120, 150, 180, 240, 1000):
        run = subprocess.run([sys.executable, "-c", SCRIPT, str(mb)], env=env, capture_output=True, text=True,
                             timeout=120)
        assert run.returncode == 0, (mb, run.stderr[-500:])
        assert "GNU MP" not in run.stderr and "terminate" not in run.stderr, (mb, run.stderr[-500:])
        assert run.stdout.endswith("alive\n"), (mb, run.stdout)
        outcomes.append(run.stdout.split()[0])
    assert outcomes[-1] == "solved"
    assert "MemoryError:" in outcomes

import os
import subprocess

import pytest

import nucleolus

PROGRAM = os.environ.get("NUCLEOLUS_BINARY")


@pytest.mark.skipif(not PROGRAM, reason="NUCLEOLUS_BINARY names the program (CTest sets it)")
def test_the_version_is_the_programs():
    # One version for the library, the program and the package (project(VERSION) in CMake).
    shown = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True,
                           check=True).stdout.split()
    assert shown == ["nucleolus", nucleolus.__version__]

"""The C++ side of the nucleolus package (see nucleolus/__init__.py)."""

from typing import Optional

import numpy as np
import numpy.typing as npt

class Game:
    @property
    def players(self) -> int: ...
    @property
    def is_voting(self) -> bool: ...

class Solution:
    @property
    def concept(self) -> str: ...
    payoffs: list[float]
    fractions: list[str]
    levels: list[float]
    level_fractions: list[str]
    checked: bool
    certified: bool
    reason: str
    lps: int
    rounds: int
    generated_rows: int
    simplex_iterations: int
    oracle_cut_short: bool
    seconds: float
    lp_seconds: float
    oracle_seconds: float
    certify_seconds: float
    epsilon_known: bool
    epsilon: float
    epsilon_fraction: str
    core_empty: bool
    swings: list[str]
    normalised_banzhaf: list[float]
    normalised_banzhaf_fractions: list[str]
    method: str

def general_doubles(values: npt.NDArray[np.float64], order: str) -> Game: ...
def general_exact(values: list[str], order: str) -> Game: ...
def voting_doubles(quota: float, weights: npt.NDArray[np.float64]) -> Game: ...
def voting_exact(quota: str, weights: list[str]) -> Game: ...
def read_file(path: str, voting: bool, order: Optional[str], format: str) -> Game: ...
def concepts() -> list[str]: ...
def solve(game: Game, concept: str, certify: bool) -> Solution: ...
def set_threads(threads: int) -> None: ...
def threads() -> int: ...

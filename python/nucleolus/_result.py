"""Result: one concept's point of one game, as a plain value."""

from __future__ import annotations

import importlib
from fractions import Fraction
from typing import Any, Hashable, Optional

import numpy as np
import numpy.typing as npt

from . import _nucleolus

_POWER = ("shapley", "banzhaf")
# Exact by construction, no linear programme.
_EXACT = _POWER + ("tau", "gately", "equal-division", "cis", "ensc", "owen", "myerson",
                   "deegan-packel", "public-good", "johnston", "coleman-prevent",
                   "coleman-initiate")
_SHOWN = 12  # players a repr lists before "..."
# What == and hash compare: the answer, not how long it took or how many LP rounds.
_CONTENT = ("concept", "game", "players", "certified", "reason", "fractions",
            "level_fractions", "epsilon", "core_empty", "swings", "normalised_banzhaf_fractions",
            "counts", "count_total", "in_set", "surplus_difference", "surplus_pair")


def _short(x: float) -> str:
    return f"{x:.6g}"


def _exact(x: Fraction) -> str:
    return str(x.numerator) if x.denominator == 1 else f"{x.numerator}/{x.denominator}"


class Result:
    """The nucleolus (or another concept's point) of one game, and what it took.

    Results compare equal (and hash alike) when their answers are equal: the concept, the
    game, the players and the exact point (the floating-point one when not certified);
    not the times. ``repr`` shows short decimals, ``str`` the exact fractions.

    Attributes
    ----------
    concept : str
        The concept computed, one of CONCEPTS.
    game : str
        What was solved, as the program's first line: "general game, 3 players".
    players : tuple
        The players' names, 1..n unless the game named them.
    payoffs : numpy.ndarray
        float64, x_1..x_n. Certified: the exact point correctly rounded. Otherwise the
        floating-point point of the linear programmes, unproven.
    fractions : list of Fraction or None
        The exact point; None unless certified.
    levels : numpy.ndarray
        The excess levels of the linear programmes, largest first (the exact ones rounded
        when certified; per capita, of (v(S) - x(S)) / |S|; empty for shapley and banzhaf).
    level_fractions : list of Fraction or None
        The exact levels; None unless certified.
    certified : bool
        True when the exact point passed Kohlberg's criterion; always True for shapley
        and banzhaf, which are exact by construction.
    reason : str or None
        Why it is not certified (None when it is).
    lps, rounds, generated_rows, simplex_iterations : int
        The linear programmes, their solves, the coalitions the oracle added, pivots.
    seconds, lp_seconds, oracle_seconds, certify_seconds : float
        Wall clock of the LP sequence, the parts of it in the LP library and in the
        oracle, and of the certification.
    epsilon : Fraction or None
        least-core only: its value (the prenucleolus' largest excess); None unless
        certified, and None for one player.
    epsilon_float : float or None
        least-core only: epsilon as a float (rounded when certified, else the first
        linear programme's level, unproven); None for one player.
    core_empty : bool or None
        least-core only: whether epsilon > 0.
    swings : list of int or None
        shapley and banzhaf of a voting game: per player the coalitions without it that
        lose while they win with it.
    normalised_banzhaf, normalised_banzhaf_fractions : numpy.ndarray, list of Fraction
        With swings: swings_i / sum as float64 and as Fractions.
    method : str or None
        shapley, banzhaf and the other exact concepts: how they were computed ("value
        table", "weight table", "coalition listing", "formula", ...).
    counts, count_total : list of int, int, or None
        The voting indices (deegan-packel, public-good, johnston, coleman-prevent,
        coleman-initiate): per player the coalitions counted, and what they are divided by.
    in_set, surplus_difference, surplus_pair : bool, Fraction, tuple, or None
        prekernel and kernel: whether the point lies in the set (exactly), the largest
        surplus difference s_ij - s_ji (for the kernel over j with x_j > v({j})) and the
        1-based pair (i, j) attaining it; None when the check did not run (more than 20
        players, 24 in a voting game, or not certified).

    Examples
    --------
    >>> import nucleolus
    >>> r = nucleolus.solve_voting(6, [4, 3, 2, 2], players=["A", "B", "C", "D"])
    >>> r
    nucleolus.Result(nucleolus of voting game, 4 players, quota 6: {'A': 0.4, 'B': 0.2, 'C': 0.2, 'D': 0.2}, certified)
    >>> r.to_dict(exact=True)
    {'A': Fraction(2, 5), 'B': Fraction(1, 5), 'C': Fraction(1, 5), 'D': Fraction(1, 5)}
    >>> print(r)
    nucleolus of voting game, 4 players, quota 6: certified
      A: 2/5
      B: 1/5
      C: 1/5
      D: 1/5
    levels: 2/5
    """

    __slots__ = ("concept", "game", "players", "payoffs", "fractions", "levels",
                 "level_fractions", "certified", "reason", "lps", "rounds", "generated_rows",
                 "simplex_iterations", "oracle_cut_short", "seconds", "lp_seconds",
                 "oracle_seconds", "certify_seconds", "epsilon", "epsilon_float",
                 "core_empty", "swings", "normalised_banzhaf", "normalised_banzhaf_fractions",
                 "method", "counts", "count_total", "in_set", "surplus_difference",
                 "surplus_pair")

    concept: str
    game: str
    players: tuple[Hashable, ...]
    payoffs: npt.NDArray[np.float64]
    fractions: Optional[list[Fraction]]
    levels: npt.NDArray[np.float64]
    level_fractions: Optional[list[Fraction]]
    certified: bool
    reason: Optional[str]
    lps: int
    rounds: int
    generated_rows: int
    simplex_iterations: int
    oracle_cut_short: bool
    seconds: float
    lp_seconds: float
    oracle_seconds: float
    certify_seconds: float
    epsilon: Optional[Fraction]
    epsilon_float: Optional[float]
    core_empty: Optional[bool]
    swings: Optional[list[int]]
    normalised_banzhaf: Optional[npt.NDArray[np.float64]]
    normalised_banzhaf_fractions: Optional[list[Fraction]]
    method: Optional[str]
    counts: Optional[list[int]]
    count_total: Optional[int]
    in_set: Optional[bool]
    surplus_difference: Optional[Fraction]
    surplus_pair: Optional[tuple[int, int]]

    def __init__(self, solution: _nucleolus.Solution, game: str,
                 players: tuple[Hashable, ...]) -> None:
        self.concept = solution.concept
        self.game = game
        self.players = players
        self.certified = bool(solution.certified)
        self.payoffs = np.array(solution.payoffs, dtype=np.float64)
        self.levels = np.array(solution.levels, dtype=np.float64)
        self.fractions = ([Fraction(x) for x in solution.fractions]
                          if self.certified else None)
        self.level_fractions = ([Fraction(t) for t in solution.level_fractions]
                                if self.certified else None)
        if self.certified:
            self.reason = None
        elif solution.checked:
            self.reason = solution.reason
        else:
            self.reason = "not checked (certify=False)"
        self.lps = solution.lps
        self.rounds = solution.rounds
        self.generated_rows = solution.generated_rows
        self.simplex_iterations = solution.simplex_iterations
        self.oracle_cut_short = solution.oracle_cut_short
        self.seconds = solution.seconds
        self.lp_seconds = solution.lp_seconds
        self.oracle_seconds = solution.oracle_seconds
        self.certify_seconds = solution.certify_seconds
        least_core = self.concept == "least-core"
        self.epsilon = (Fraction(solution.epsilon_fraction)
                        if least_core and solution.epsilon_fraction else None)
        self.epsilon_float = (float(solution.epsilon)
                              if least_core and solution.epsilon_known else None)
        self.core_empty = bool(solution.core_empty) if least_core else None
        power = self.concept in _POWER
        self.method = solution.method if self.concept in _EXACT or solution.method else None
        self.counts = [int(k) for k in solution.counts] if solution.counts else None
        self.count_total = int(solution.count_total) if solution.counts else None
        checked = bool(solution.surplus_checked)
        self.in_set = bool(solution.in_set) if checked else None
        self.surplus_difference = Fraction(solution.surplus_difference) if checked else None
        self.surplus_pair = ((int(solution.surplus_i), int(solution.surplus_j))
                             if checked and solution.surplus_i > 0 else None)
        if power and solution.swings:
            self.swings = [int(k) for k in solution.swings]
            self.normalised_banzhaf = np.array(solution.normalised_banzhaf, dtype=np.float64)
            self.normalised_banzhaf_fractions = [Fraction(b)
                                                 for b in solution.normalised_banzhaf_fractions]
        else:
            self.swings = None
            self.normalised_banzhaf = None
            self.normalised_banzhaf_fractions = None

    def _content(self) -> tuple[Any, ...]:
        shown = tuple(getattr(self, name) for name in _CONTENT)
        point = None if self.certified else (tuple(self.payoffs.tolist()),
                                             tuple(self.levels.tolist()))
        return tuple(tuple(x) if isinstance(x, list) else x for x in shown) + (point,)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Result):
            return NotImplemented
        return self._content() == other._content()

    def __hash__(self) -> int:
        return hash(self._content())

    def __getstate__(self) -> dict[str, Any]:
        return {name: getattr(self, name) for name in self.__slots__}

    def __setstate__(self, state: dict[str, Any]) -> None:
        for name, value in state.items():
            setattr(self, name, value)

    def _status(self) -> str:
        if self.certified:
            return "exact" if self.concept in _EXACT else "certified"
        return f"NOT certified: {self.reason}"

    def __repr__(self) -> str:
        pairs = [f"{p!r}: {_short(x)}" for p, x in zip(self.players[:_SHOWN], self.payoffs.tolist())]
        if len(self.players) > _SHOWN:
            pairs.append("...")
        parts = [f"{self.concept} of {self.game}: {{{', '.join(pairs)}}}"]
        if self.epsilon_float is not None:
            parts.append(f"epsilon={_short(self.epsilon_float)}")
        if self.in_set is not None:
            parts.append(f"in_set={self.in_set}")
        parts.append(self._status())
        return f"nucleolus.Result({', '.join(parts)})"

    def __str__(self) -> str:
        exact = self.fractions if self.fractions is not None else None
        lines = [f"{self.concept} of {self.game}: {self._status()}"]
        for k, p in enumerate(self.players):
            shown = _exact(exact[k]) if exact is not None else repr(float(self.payoffs[k]))
            lines.append(f"  {p}: {shown}")
        if self.epsilon is not None:
            lines.append(f"epsilon: {_exact(self.epsilon)}")
        if self.swings is not None:
            lines.append("swings: " + " ".join(map(str, self.swings)))
        if self.in_set is not None:
            lines.append(f"in the set: {self.in_set}, largest surplus difference "
                         f"{_exact(self.surplus_difference or Fraction(0))}")
        if self.concept not in _EXACT and self.method != "surplus check":
            levels = ([_exact(t) for t in self.level_fractions]
                      if self.level_fractions is not None
                      else [repr(t) for t in self.levels.tolist()])
            lines.append("levels: " + " ".join(levels))
        return "\n".join(lines)

    def to_dict(self, exact: bool = False) -> dict[Hashable, Any]:
        """The point by player: {name: payoff}.

        Parameters
        ----------
        exact : bool
            Fractions (only when certified, else ValueError) rather than floats.

        Examples
        --------
        >>> import nucleolus
        >>> nucleolus.solve({(1, 2): 1, (1, 2, 3): 1}).to_dict()
        {1: 0.5, 2: 0.5, 3: 0.0}
        """
        if not isinstance(exact, bool):
            raise TypeError(f"exact must be True or False, not {exact!r}")
        if exact:
            if self.fractions is None:
                raise ValueError(f"no exact point: {self.reason}")
            return dict(zip(self.players, self.fractions))
        return dict(zip(self.players, self.payoffs.tolist()))

    def to_pandas(self) -> Any:
        """A pandas DataFrame, one row per player: payoff, fraction (None unless
        certified) and concept. Needs pandas (Debian: python3-pandas)."""
        try:
            pd = importlib.import_module("pandas")
        except ImportError:
            raise ImportError("Result.to_pandas needs pandas (Debian: apt-get install "
                              "python3-pandas)") from None
        fractions: list[Fraction | None] = [None] * len(self.players)
        if self.fractions is not None:
            fractions = list(self.fractions)
        return pd.DataFrame({"payoff": self.payoffs, "fraction": fractions,
                             "concept": [self.concept] * len(self.players)},
                            index=pd.Index(list(self.players), name="player"))

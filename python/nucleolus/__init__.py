"""The nucleolus of cooperative games with transferable utility, certified exactly.

    >>> import nucleolus
    >>> r = nucleolus.solve_voting(6, [4, 3, 2, 2])
    >>> r.fractions
    [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)]

``solve`` takes a general game (a value for every coalition), ``solve_voting`` a weighted
voting game, ``solve_file`` a game file of the ``nucleolus`` program; ``solve_many`` many
games at once, on a pool of processes or a Dask cluster (``nucleolus.batch``). Each computes the
nucleolus over the imputation set (x(N) = v(N), x_i >= v({i})), or the prenucleolus, by a
sequence of linear programmes in floating point, and then certifies the point in exact
arithmetic: the exact point of the coalitions the programmes fixed is checked against
Kohlberg's criterion.

``concept=`` picks another solution concept, as the program's ``--concept`` does:
"nucleolus" (the default), "prenucleolus", "per-capita" (the lexicographic centre of the
excesses (v(S) - x(S)) / |S| over the imputations, certified alike), "least-core" (its
value ``epsilon``, ``core_empty``, and the prenucleolus as its point), "shapley" and
"banzhaf" (exact fractions by construction; a voting game adds ``swings`` and the
normalised Banzhaf index).

    >>> nucleolus.solve([0, 0, 1, 0, 1, 0, 1], concept="shapley").fractions
    [Fraction(2, 3), Fraction(1, 6), Fraction(1, 6)]

An uncertified answer is returned, not raised: ``certified`` is False, ``reason`` says why
(or that the check was skipped with ``certify=False``), ``payoffs`` are the floating-point
point of the linear programmes, which nothing has proven, and ``fractions`` is None.
A game it cannot use raises ValueError with the program's message; a failure of the LP
library raises RuntimeError. Ctrl-C stops a solve with KeyboardInterrupt; other threads
run while a solve runs.
"""

from __future__ import annotations

import numbers
from decimal import Decimal
from fractions import Fraction
from typing import Mapping, Sequence, Union

import numpy as np

from . import _nucleolus

__all__ = ["CONCEPTS", "Failure", "Game", "Result", "read", "solve", "solve_voting", "solve_file",
           "solve_many"]

Number = Union[int, float, Fraction, str]

_ORDERS = ("binary", "lex", "size")
CONCEPTS: tuple[str, ...] = tuple(_nucleolus.concepts())
_POWER = ("shapley", "banzhaf")
_EXACT_INT = 2**53  # ints below this are doubles exactly


class Result:
    """The nucleolus (or another concept's point) of one game, and what it took.

    concept: the concept computed, one of CONCEPTS.
    payoffs: NumPy float64 array, x_1..x_n. Certified: the exact point correctly rounded.
        Otherwise the floating-point point of the linear programmes, unproven.
    fractions: list of Fraction, the exact point; None unless certified.
    levels: NumPy float64 array, the excess levels of the linear programmes, largest
        first (the exact ones rounded when certified; per capita, of (v(S) - x(S)) / |S|;
        empty for shapley and banzhaf).
    level_fractions: list of Fraction, the exact levels; None unless certified.
    certified: True when the exact point passed Kohlberg's criterion; always True for
        shapley and banzhaf, which are exact by construction.
    reason: why it is not certified (None when it is).
    lps: the number of linear programmes; rounds, generated_rows and simplex_iterations
        count their solves, the coalitions the oracle added, and simplex pivots.
    seconds, lp_seconds, oracle_seconds, certify_seconds: wall clock of the LP sequence,
        the parts of it in the LP library and in the oracle, and of the certification.
    epsilon: least-core only, its value as a Fraction (the prenucleolus' largest excess);
        None unless certified, and None for one player.
    epsilon_float: least-core only, epsilon as a float (rounded when certified, else the
        first linear programme's level, unproven); None for one player.
    core_empty: least-core only, whether epsilon > 0; None for the other concepts.
    swings: shapley and banzhaf of a voting game, per player the coalitions without it
        that lose while they win with it (ints); None otherwise.
    normalised_banzhaf, normalised_banzhaf_fractions: with swings, swings_i / sum as a
        float64 array and as Fractions.
    method: shapley and banzhaf, how they were counted ("value table", "weight table" or
        "coalition listing"); None otherwise.
    """

    __slots__ = ("concept", "payoffs", "fractions", "levels", "level_fractions", "certified",
                 "reason", "lps", "rounds", "generated_rows", "simplex_iterations",
                 "oracle_cut_short", "seconds", "lp_seconds", "oracle_seconds",
                 "certify_seconds", "epsilon", "epsilon_float", "core_empty", "swings",
                 "normalised_banzhaf", "normalised_banzhaf_fractions", "method")

    def __init__(self, solution: _nucleolus.Solution) -> None:
        self.concept = solution.concept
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
        self.method = solution.method if power else None
        if power and solution.swings:
            self.swings = [int(k) for k in solution.swings]
            self.normalised_banzhaf = np.array(solution.normalised_banzhaf, dtype=np.float64)
            self.normalised_banzhaf_fractions = [Fraction(b)
                                                 for b in solution.normalised_banzhaf_fractions]
        else:
            self.swings = None
            self.normalised_banzhaf = None
            self.normalised_banzhaf_fractions = None

    def __repr__(self) -> str:
        if self.certified:
            shown = ", ".join(str(x) for x in self.fractions)
            status = "exact" if self.concept in _POWER else "certified"
        else:
            shown = ", ".join(f"{x:.10g}" for x in self.payoffs)
            status = f"NOT certified: {self.reason}"
        parts = [] if self.concept == "nucleolus" else [f"concept={self.concept!r}"]
        parts.append(f"[{shown}]")
        if self.epsilon is not None:
            parts.append(f"epsilon={self.epsilon}")
        elif self.epsilon_float is not None:
            parts.append(f"epsilon={self.epsilon_float:.10g}")
        if self.swings is not None:
            parts.append(f"swings={self.swings}")
        if self.concept not in _POWER:
            parts.append(f"lps={self.lps}")
        parts.append(status)
        return f"nucleolus.Result({', '.join(parts)})"


def _order(order: str) -> str:
    if order not in _ORDERS:
        raise ValueError(f"order must be one of {', '.join(map(repr, _ORDERS))}, not {order!r}")
    return order


def _concept(concept: str | None, prenucleolus: bool) -> str:
    """The concept to compute; prenucleolus=True is the concept "prenucleolus"."""
    if concept is None:
        return "prenucleolus" if prenucleolus else "nucleolus"
    if concept not in CONCEPTS:
        raise ValueError(f"concept must be one of {', '.join(map(repr, CONCEPTS))}, "
                         f"not {concept!r}")
    if prenucleolus and concept != "prenucleolus":
        raise ValueError(f"prenucleolus=True is the concept 'prenucleolus', not {concept!r}")
    return concept


def _exact_text(x: object, k: int) -> str:
    """The exact text of one number: str stays, Fraction is p/q, float is its double."""
    if isinstance(x, str):
        return x
    if isinstance(x, Decimal):
        return str(x)
    if isinstance(x, numbers.Integral):
        return str(int(x))
    if isinstance(x, numbers.Rational):
        return f"{x.numerator}/{x.denominator}"
    if isinstance(x, numbers.Real) and hasattr(x, "as_integer_ratio"):
        try:
            p, q = x.as_integer_ratio()
        except (OverflowError, ValueError):
            raise ValueError(f"number {k + 1} ({x!r}) is out of range") from None
        return f"{p}/{q}"
    raise ValueError(f"number {k + 1} ({x!r}) is not a number")


def _as_doubles(xs: Sequence[object]) -> np.ndarray | None:
    """xs as float64 when every one of them is a double exactly, else None."""
    for x in xs:
        if isinstance(x, (float, np.float64, np.float32, np.float16)):
            continue
        if isinstance(x, numbers.Integral) and abs(int(x)) < _EXACT_INT:
            continue
        return None
    return np.array(xs, dtype=np.float64)


def _numbers(values: object) -> np.ndarray | list[str]:
    """A float64 array (read by the C++ side without a copy) or exact texts."""
    if isinstance(values, np.ndarray):
        if values.dtype == np.float64 or (values.dtype.kind == "f" and values.dtype.itemsize < 8):
            return values
        if values.dtype.kind in "iub":
            if values.size == 0 or int(np.abs(values.astype(object)).max()) < _EXACT_INT:
                return values.astype(np.float64)
        values = values.tolist()
    if isinstance(values, (str, bytes)) or not isinstance(values, Sequence):
        values = list(values)  # type: ignore[call-overload]
    doubles = _as_doubles(values)
    if doubles is not None:
        return doubles
    return [_exact_text(x, k) for k, x in enumerate(values)]


def _players(coalition: object) -> frozenset[int]:
    members = list(coalition)  # type: ignore[call-overload]
    s = frozenset(members)
    if len(s) != len(members):
        raise ValueError(f"coalition {coalition!r} names a player twice")
    for i in s:
        if not isinstance(i, numbers.Integral) or isinstance(i, bool) or i < 1:
            raise ValueError(f"coalition {coalition!r}: players are numbered 1, 2, ...")
    return s


def _from_mapping(values: Mapping[object, Number]) -> tuple[list[object], int]:
    """Values in bit order from {coalition: value}; a missing coalition is worth 0."""
    masks: dict[int, tuple[object, object]] = {}
    n = 0
    for coalition, value in values.items():
        s = _players(coalition)
        mask = 0
        for i in s:
            mask |= 1 << (int(i) - 1)
        if mask in masks:
            raise ValueError(f"coalitions {masks[mask][0]!r} and {coalition!r} are the same")
        masks[mask] = (coalition, value)
        n = max([n, *map(int, s)])
    empty = masks.pop(0, None)
    if empty is not None and Fraction(_exact_text(empty[1], 0)) != 0:
        raise ValueError("the empty coalition is worth 0")
    if n == 0:
        raise ValueError("the game names no player")
    numbers_: list[object] = [0] * ((1 << n) - 1)
    for mask, (_, value) in masks.items():
        numbers_[mask - 1] = value
    return numbers_, n


def _game(values: object, order: str) -> _nucleolus.Game:
    if isinstance(values, Mapping):
        values, _ = _from_mapping(values)
        order = "binary"
    xs = _numbers(values)
    if isinstance(xs, np.ndarray):
        return _nucleolus.general_doubles(xs, order)
    return _nucleolus.general_exact(xs, order)


def solve(values: Union[np.ndarray, Sequence[Number], Mapping[object, Number]],
          order: str = "binary", prenucleolus: bool = False, certify: bool = True,
          concept: str | None = None) -> Result:
    """The nucleolus of a general game, or another concept's point.

    values: the 2^n - 1 coalition values, as a NumPy array (float64 is read in place), or
        a list of int, float, Fraction or str ("0.1", "8/3", "-2.5e-3"); a str or
        Fraction is exact, a float is its double. Or a dict from coalitions (tuples or
        frozensets of 1-based players) to values, in which a missing coalition is worth 0
        and n is the largest player named.
    order: "binary": v({1}), v({2}), v({1,2}), v({3}), ..., v(N) (bit i-1 is player i);
        "lex": v(N), then the proper coalitions in the order of their sorted member
        lists, v({1}), v({1,2}), ..., v({n}), as in the programs' game files; "size":
        by size, then by member list, v({1}), ..., v({n}), v({1,2}), v({1,3}), ..., v(N).
        values may also be a Game from read(), which carries its own order.
    prenucleolus: drop the lower bounds x_i >= v({i}); the same as concept="prenucleolus".
    certify: check the answer in exact arithmetic. An uncertified answer is returned
        with certified False and the reason, its payoffs the unproven floating-point
        point and fractions None. (Shapley and Banzhaf are exact whatever it says.)
    concept: one of CONCEPTS, as the program's --concept: "nucleolus" (the default),
        "prenucleolus", "per-capita", "least-core", "shapley", "banzhaf".

    Raises ValueError for a game it cannot use (the nucleolus program's message) or an
    unknown concept or one that contradicts prenucleolus=True, RuntimeError when the LP
    library fails, KeyboardInterrupt on Ctrl-C (Shapley and Banzhaf run to their end).
    """
    which = _concept(concept, bool(prenucleolus))
    game = values if isinstance(values, Game) else _game(values, _order(order))
    return Result(_nucleolus.solve(game, which, bool(certify)))


def solve_voting(quota: Number, weights: Union[np.ndarray, Sequence[Number]],
                 prenucleolus: bool = False, certify: bool = True,
                 concept: str | None = None) -> Result:
    """The nucleolus of a weighted voting game, or another concept's point.

    A coalition wins (value 1) when its weight reaches the quota, else loses (0), and
    v(N) = 1. quota positive, weights nonnegative, each an int, float, Fraction or str as
    in solve. prenucleolus, certify and concept as in solve; an uncertified answer is
    returned with certified False (see solve). "shapley" and "banzhaf" also give the
    swings and the normalised Banzhaf index (hundreds of players with integer weights);
    "per-capita" takes up to 28 players (it runs on the table of values).
    """
    which = _concept(concept, bool(prenucleolus))
    numbers_ = _numbers([quota, *np.asarray(weights, dtype=object).tolist()]
                        if isinstance(weights, np.ndarray) else [quota, *weights])
    if isinstance(numbers_, np.ndarray):
        game = _nucleolus.voting_doubles(float(numbers_[0]), numbers_[1:])
    else:
        game = _nucleolus.voting_exact(numbers_[0], numbers_[1:])
    return Result(_nucleolus.solve(game, which, bool(certify)))


Game = _nucleolus.Game


def read(path: str, voting: bool = False, order: str | None = None,
         format: str = "auto") -> Game:
    """A game file read as the nucleolus program reads it, for solve().

    format: "text", "json" (values or a voting rule), "npy" (a 1-D float64 or int64 array
    of the 2^n - 1 values, as numpy.save writes it), or "auto": by the file's extension,
    else its first bytes. voting: a text file holds the quota and the weights. order: of a
    text or .npy file's values ("lex", "binary" or "size"); None: "lex" for text, "binary"
    for .npy. Raises ValueError with the program's message for a file it cannot use.
    """
    return _nucleolus.read_file(str(path), bool(voting), None if order is None else _order(order),
                                str(format))


def solve_file(path: str, voting: bool = False, order: str | None = None,
               prenucleolus: bool = False, certify: bool = True,
               concept: str | None = None, format: str = "auto") -> Result:
    """The nucleolus (or another concept's point) of a game file: solve(read(path, ...)).

    voting, order and format as in read; the rest as in solve.
    """
    return solve(read(path, voting, order, format), prenucleolus=prenucleolus,
                 certify=certify, concept=concept)


from .batch import Failure, solve_many  # noqa: E402  (batch uses the names above)

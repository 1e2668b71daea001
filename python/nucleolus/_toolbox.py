"""Properties of a game, its core and least core, exact (see nucleolus.properties)."""

from __future__ import annotations

from fractions import Fraction
from typing import Any, Iterator, Mapping, Sequence

from . import _nucleolus
from . import _convert
from ._game import Game

__all__ = ["Property", "CoreMembership", "LeastCore", "properties", "in_core",
           "core_vertices", "least_core"]


def _as_game(game: object, order: str = "binary") -> Game:
    """A Game as is; values or a {coalition: value} dict as ``solve`` takes them."""
    return game if isinstance(game, Game) else Game(game, order=order)


class Property:
    """One property's verdict: truthy when it holds.

    name: the property's name. holds: bool. witness: the coalitions (tuples of players)
    that break it, empty when it holds. detail: the broken inequality with its exact
    numbers (for "balanced", the least core's value). players: for "veto-players" and
    "dummies", who they are (holds: there is one).
    """

    __slots__ = ("name", "holds", "witness", "detail", "players")

    def __init__(self, name: str, holds: bool, witness: Sequence[Sequence[int]], detail: str,
                 players: Sequence[int]) -> None:
        self.name = name
        self.holds = bool(holds)
        self.witness = [tuple(s) for s in witness]
        self.detail = detail
        self.players = tuple(players)

    def __bool__(self) -> bool:
        return self.holds

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Property):
            return NotImplemented
        return all(getattr(self, k) == getattr(other, k) for k in self.__slots__)

    def __repr__(self) -> str:
        parts = [repr(self.holds)]
        if self.players:
            parts.append(f"players={self.players}")
        if self.witness:
            parts.append(f"witness={self.witness}")
        if self.detail:
            parts.append(f"detail={self.detail!r}")
        return f"Property({', '.join(parts)})"


class Properties(Mapping[str, Property]):
    """The properties by name, in a fixed order; printing shows one per line."""

    def __init__(self, found: Sequence[Property]) -> None:
        self._found = {p.name: p for p in found}

    def __getitem__(self, name: str) -> Property:
        return self._found[name]

    def __iter__(self) -> Iterator[str]:
        return iter(self._found)

    def __len__(self) -> int:
        return len(self._found)

    def __repr__(self) -> str:
        return "\n".join(f"{name}: {p!r}" for name, p in self._found.items())


def properties(game: object) -> Properties:
    """The game's properties, decided exactly, each with a witness when it fails.

    superadditive (v(S) + v(T) <= v(S u T), S and T disjoint), monotone, convex
    (supermodular), essential (v(N) > sum v({i})), zero-normalised (v({i}) = 0),
    balanced (the core is nonempty; when not, the witness is the coalitions of largest
    excess at the least core's point), dummies (v(S u i) = v(S) + v({i}) for every S),
    simple (values 0 and 1, v(N) = 1, monotone); for a simple game also proper (no two
    disjoint winning coalitions), strong (of S and N \\ S one wins), decisive (both), and
    veto-players (in every winning coalition).

    Parameters
    ----------
    game : a Game, or values as ``solve`` takes them (binary order), at most 16 players

    Returns
    -------
    Mapping from each name to a Property, truthy when it holds.

    Examples
    --------
    >>> import nucleolus
    >>> p = nucleolus.properties(nucleolus.games.unanimity(3, [1, 2]))
    >>> bool(p["convex"]), p["veto-players"].players, p["dummies"].players
    (True, (1, 2), (3,))
    >>> p = nucleolus.properties([1, 0, 0, 0, 1, 0, 2])
    >>> p["superadditive"].witness, p["superadditive"].detail
    ([(1,), (2,)], 'v({1}) = 1 + v({2}) = 0 > v({1,2}) = 0')
    """
    return Properties([Property(*t) for t in _nucleolus.properties(_as_game(game)._core)])


class CoreMembership:
    """Whether x is in the core: truthy when it is.

    efficient: x(N) == v(N); sum: x(N) (Fraction); most_violated: a proper coalition of
    largest excess v(S) - x(S) (a tuple of players; None for one player); excess: that
    excess (Fraction; x is in the core when efficient and excess <= 0).
    """

    __slots__ = ("in_core", "efficient", "sum", "most_violated", "excess")

    def __init__(self, t: tuple[Any, ...]) -> None:
        self.in_core = bool(t[0])
        self.efficient = bool(t[1])
        self.sum = Fraction(t[2])
        self.most_violated = tuple(t[3]) if t[3] else None
        self.excess = Fraction(t[4]) if t[4] else None

    def __bool__(self) -> bool:
        return self.in_core

    def __repr__(self) -> str:
        return (f"CoreMembership({self.in_core}, efficient={self.efficient}, sum={self.sum}, "
                f"most_violated={self.most_violated}, excess={self.excess})")


def in_core(game: object, x: Sequence[object]) -> CoreMembership:
    """Whether x lies in the core {x : x(N) = v(N), x(S) >= v(S)}, exactly.

    x: n numbers (int, Fraction, str, or float taken as its shortest decimal). At most 20 players.

    Examples
    --------
    >>> import nucleolus
    >>> r = nucleolus.in_core([0, 0, 1, 0, 1, 0, 1], ["0.5", "0.5", 0])
    >>> bool(r), r.most_violated, r.excess
    (False, (1, 3), Fraction(1, 2))
    """
    return CoreMembership(_nucleolus.in_core(_as_game(game)._core, [_convert.number_text(v, f"x[{k}]") for k, v in enumerate(x)]))


def core_vertices(game: object) -> list[list[Fraction]]:
    """The vertices of the core, exact, sorted; [] when the core is empty (n <= 10).

    A convex game's vertices are its marginal vectors (Shapley 1971).

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.core_vertices(nucleolus.games.glove([1], [2, 3]))
    [[Fraction(1, 1), Fraction(0, 1), Fraction(0, 1)]]
    """
    return [[Fraction(x) for x in p] for p in _nucleolus.core_vertices(_as_game(game)._core)]


class LeastCore:
    """The least core {x : x(N) = v(N), x(S) >= v(S) - epsilon for every proper S}.

    epsilon: the least such number (Fraction; <= 0 when the core is nonempty).
    vertices: its vertices, exact (n <= 10).
    """

    __slots__ = ("epsilon", "vertices")

    def __init__(self, epsilon: Fraction, vertices: list[list[Fraction]]) -> None:
        self.epsilon = epsilon
        self.vertices = vertices

    def __repr__(self) -> str:
        return f"LeastCore(epsilon={self.epsilon}, vertices={self.vertices})"


def least_core(game: object) -> LeastCore:
    """The least core's set: its value epsilon and its vertices (n <= 10).

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.least_core(nucleolus.games.symmetric([0, 1, 1]))
    LeastCore(epsilon=1/3, vertices=[[Fraction(1, 3), Fraction(1, 3), Fraction(1, 3)]])
    """
    epsilon, vertices = _nucleolus.least_core_set(_as_game(game)._core)
    return LeastCore(Fraction(epsilon), [[Fraction(x) for x in p] for p in vertices])



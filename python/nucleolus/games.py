"""Constructors of the classic families of TU games.

Each returns a :class:`nucleolus.Game` that ``solve``, ``properties``, ``in_core``,
``core_vertices`` and ``plot`` take; numbers may be int, Fraction, str ("2.5", "8/3")
or float (its shortest decimal: 0.1 is one tenth), and players are numbered from 1. The games are tables of
v(S) for every coalition (at most 28 players; 22 when the values are not all integers,
and for ``assignment`` and ``mst``), except ``apex`` and ``majority``, voting rules of
any size.

    >>> from nucleolus import games
    >>> import nucleolus
    >>> nucleolus.solve(games.bankruptcy(200, [100, 200, 300])).fractions
    [Fraction(50, 1), Fraction(75, 1), Fraction(75, 1)]
"""

from __future__ import annotations

from fractions import Fraction
from typing import Mapping, Sequence, Union

from . import _convert, _nucleolus
from ._game import Game

__all__ = ["bankruptcy", "airport", "glove", "unanimity", "apex", "symmetric", "assignment",
           "mst", "bird", "majority"]

Number = Union[int, float, Fraction, str]


def _texts(xs: Sequence[Number]) -> list[str]:
    return [_convert.number_text(x, f"number {k + 1}") for k, x in enumerate(list(xs))]


def _family(core: _nucleolus.Game, name: str, args: tuple[object, ...],
            players: Sequence[object] | None = None) -> Game:
    """The family's game; it pickles as the call that made it."""
    names = tuple(players) if players is not None else tuple(range(1, int(core.players) + 1))
    return Game._made(core, names, ("family", name, args))


def _players(xs: Sequence[int], what: str) -> list[int]:
    players = [int(i) for i in xs]
    for i in players:
        if i < 1:
            raise ValueError(f"{what}: players are numbered 1, 2, ...")
    return players


def bankruptcy(estate: Number, claims: Sequence[Number]) -> Game:
    """The bankruptcy game of an estate and the claims on it.

    v(S) = max(0, E - d(N \\ S)): what the coalition S is sure to get once the others'
    claims are paid in full. Its nucleolus is the Talmud rule (Aumann and Maschler,
    "Game theoretic analysis of a bankruptcy problem from the Talmud", J. Econ. Theory
    36, 1985): half-claims by equal awards up to half the claims, then equal losses.

    Parameters
    ----------
    estate : number, E >= 0
    claims : sequence of numbers d_i >= 0, one per player

    Returns
    -------
    Game

    Raises
    ------
    ValueError
        For a negative number or more than 28 claims.

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve(bankruptcy(100, [100, 200, 300])).fractions
    [Fraction(100, 3), Fraction(100, 3), Fraction(100, 3)]
    """
    return _family(_nucleolus.family_bankruptcy(_convert.number_text(estate, 'estate'), _texts(claims)),
                   "bankruptcy", (estate, list(claims)))


def airport(costs: Sequence[Number], cost: bool = False) -> Game:
    """The airport game of runway costs (Littlechild and Owen, Management Sci. 20, 1973).

    The cost game is c(S) = max_{i in S} c_i (the runway the largest plane of S needs);
    the savings game, returned by default, is v(S) = sum_{i in S} c_i - c(S). The
    nucleolus of the cost game has Littlechild's sequential closed form ("A simple
    expression for the nucleolus in a special case", Int. J. Game Theory 3, 1974): with
    c_1 <= ... <= c_n the cheapest group pays r = min(min_{j<n} c_j / (j + 1), c_n / n)
    each, and so on with what is left; the savings game's nucleolus is c_i minus it.

    Parameters
    ----------
    costs : sequence of numbers c_i >= 0, one per player (any order)
    cost : bool
        True: the cost game c(S) (for its values and core pictures; ``solve`` treats
        every game as a game of gains).

    Examples
    --------
    >>> airport([1, 2, 3]).values()
    [Fraction(0, 1), Fraction(0, 1), Fraction(1, 1), Fraction(0, 1), Fraction(1, 1), Fraction(2, 1), Fraction(3, 1)]
    """
    return _family(_nucleolus.family_airport(_texts(costs), bool(cost)), "airport", (list(costs), cost))


def glove(left: Sequence[int], right: Sequence[int], n: int | None = None) -> Game:
    """The glove market: v(S) = min(|S cap L|, |S cap R|), the pairs S can make.

    Parameters
    ----------
    left, right : the players who hold a left and a right glove (from 1, disjoint)
    n : the number of players; default the largest one named

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve(glove([1], [2, 3])).fractions
    [Fraction(1, 1), Fraction(0, 1), Fraction(0, 1)]
    """
    left_, right_ = _players(left, "left"), _players(right, "right")
    size = max([*left_, *right_, 0]) if n is None else int(n)
    return _family(_nucleolus.family_glove(size, left_, right_), "glove", (left_, right_, size))


def unanimity(n: int, T: Sequence[int]) -> Game:
    """The unanimity game u_T: v(S) = 1 when S contains every player of T, else 0.

    The unanimity games are a basis of all games (Shapley 1953); T's players are the
    veto players and the others dummies.

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve(unanimity(3, [1, 2])).fractions
    [Fraction(1, 2), Fraction(1, 2), Fraction(0, 1)]
    """
    return _family(_nucleolus.family_unanimity(int(n), _players(T, "T")), "unanimity", (n, list(T)))


def apex(n: int) -> Game:
    """The apex game of n >= 3 players, player 1 the apex.

    S wins (v = 1) when it holds the apex and at least one other player, or all the
    other players; it is the weighted majority [n - 1; n - 2, 1, ..., 1], whose nucleolus
    is the normalised weights ((n - 2) / (2n - 3), 1 / (2n - 3), ...) for n >= 4, and it
    is built as that voting game, of any size.

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve(apex(4)).fractions
    [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)]
    """
    return _family(_nucleolus.family_apex(int(n)), "apex", (n,))


def symmetric(values_by_size: Sequence[Number]) -> Game:
    """The symmetric game v(S) = f(|S|), with values_by_size = [f(1), ..., f(n)].

    Its nucleolus and Shapley value are the equal split f(n) / n (symmetry).

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve(symmetric([0, 1, 1])).fractions
    [Fraction(1, 3), Fraction(1, 3), Fraction(1, 3)]
    """
    return _family(_nucleolus.family_symmetric(_texts(values_by_size)), "symmetric",
                   (list(values_by_size),))


def assignment(matrix: Sequence[Sequence[Number]]) -> Game:
    """The assignment game of a buyer x seller matrix (Shapley and Shubik 1971).

    Rows are buyers 1..m, columns sellers m+1..m+k; a_bs is what buyer b and seller s
    gain by trading. v(S) = the largest total of max(0, a_bs) over the matchings of S's
    buyers with S's sellers. The core is nonempty: it is the optimal set of the
    assignment LP's dual, and holds the nucleolus.

    Examples
    --------
    >>> assignment([[3, 1], [2, 2]]).values()[-1]
    Fraction(5, 1)
    """
    rows = [list(r) for r in matrix]
    if not rows or not rows[0] or any(len(r) != len(rows[0]) for r in rows):
        raise ValueError("the matrix has no rows, no columns, or rows of unequal length")
    return _family(_nucleolus.family_assignment(len(rows), len(rows[0]),
                                                _texts([a for r in rows for a in r])),
                   "assignment", (rows,))


def _cost_matrix(costs: Sequence[Sequence[Number]]) -> tuple[int, list[str]]:
    rows = [list(r) for r in costs]
    if len(rows) < 2 or any(len(r) != len(rows) for r in rows):
        raise ValueError("the cost matrix is not square (n + 1) x (n + 1), the source first")
    return len(rows) - 1, _texts([c for r in rows for c in r])


def mst(costs: Sequence[Sequence[Number]], cost: bool = False) -> Game:
    """The minimum cost spanning tree game (Bird, Networks 6, 1976).

    costs is the symmetric (n + 1) x (n + 1) matrix of connection costs, row and column 0
    the source. The cost game c(S) is the cost of a cheapest tree that joins S to the
    source; the savings game, returned by default, is v(S) = sum_{i in S} c_0i - c(S).
    Bird's allocation (see ``bird``) lies in the cost game's core.

    Examples
    --------
    >>> mst([[0, 2, 3], [2, 0, 1], [3, 1, 0]], cost=True).values()
    [Fraction(2, 1), Fraction(3, 1), Fraction(3, 1)]
    """
    n, texts = _cost_matrix(costs)
    return _family(_nucleolus.family_mst(n, texts, bool(cost)), "mst",
                   ([list(r) for r in costs], cost))


def bird(costs: Sequence[Sequence[Number]]) -> list[Fraction]:
    """Bird's allocation of a minimum cost spanning tree game: each player pays the edge
    that joins it to the source's side in a cheapest spanning tree (Fractions).

    Examples
    --------
    >>> bird([[0, 2, 3], [2, 0, 1], [3, 1, 0]])
    [Fraction(2, 1), Fraction(1, 1)]
    """
    n, texts = _cost_matrix(costs)
    return [Fraction(x) for x in _nucleolus.family_bird(n, texts)]


def majority(seats: Union[Sequence[int], Mapping[str, int]], share: Number = Fraction(1, 2)) -> Game:
    """The weighted majority game of a parliament: a coalition wins (v = 1) when its
    seats are more than share x all seats.

    Parameters
    ----------
    seats : the integer seats of each party, as a sequence or a mapping from party names
        (the players in the mapping's order)
    share : in [0, 1); 1/2 (the default) is an absolute majority

    Returns
    -------
    Game
        A voting game (quota: the least seat count above the share), of any size.

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve(majority([3, 2, 2])).fractions
    [Fraction(1, 3), Fraction(1, 3), Fraction(1, 3)]
    """
    counts = list(seats.values()) if isinstance(seats, Mapping) else list(seats)
    parties = list(seats.keys()) if isinstance(seats, Mapping) else None
    return _family(_nucleolus.family_majority(_texts(counts), _convert.number_text(share, 'share')),
                   "majority", (dict(seats) if isinstance(seats, Mapping) else counts, share),
                   parties)

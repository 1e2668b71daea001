"""Game: a game ready for solve(), made from values, a voting rule, a function or a file."""

from __future__ import annotations

import numbers
from fractions import Fraction
from typing import Any, Callable, Hashable, Mapping, Sequence, cast

import numpy as np
import numpy.typing as npt

from . import _convert, _nucleolus

# A block of coalitions for a vectorised function: 2^20 masks of 8 bytes, 8 MB.
_BLOCK = 1 << 20


def _general(numbers_: _convert.Numbers, order: str) -> _nucleolus.Game:
    if isinstance(numbers_, list):
        return _nucleolus.general_exact(numbers_, order)
    if numbers_.dtype == np.int64:
        return _nucleolus.general_integers(cast(npt.NDArray[np.int64], numbers_), order)
    return _nucleolus.general_doubles(cast(npt.NDArray[np.float64], numbers_), order)


def _count_hint(count: int) -> str:
    """What a count of numbers that is no general game would be as a voting game."""
    if count >= 2:
        return (f"; as a voting game this is a quota and {count - 1} "
                f"weight{'s' if count > 2 else ''}: use solve_voting")
    return ""


class Game:
    """A cooperative game with transferable utility, as ``solve`` takes it.

    Made by ``Game(values)`` from coalition values, ``Game.voting(quota, weights)``,
    ``Game.from_function(v, players)`` or ``read(path)``. Games compare equal (and hash
    alike) when their players and numbers are the same exactly, however they were given. A
    game pickles (a game read from a file by its path, read again where it is loaded).

    Attributes
    ----------
    players : tuple
        The players' names: 1, 2, ..., n unless named.
    kind : str
        "general" or "voting".
    description : str
        What was read, as the program's first line: "general game, 3 players".

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.Game({(1, 2): 60, (1, 3): 80, (2, 3): 90, (1, 2, 3): 120})
    nucleolus.Game(general game, 3 players)
    >>> nucleolus.Game.voting(6, [4, 3, 2, 2], players=["A", "B", "C", "D"])
    nucleolus.Game(voting game, 4 players, quota 6; players 'A', 'B', 'C', 'D')
    """

    __slots__ = ("_core", "players", "_source")

    def __init__(self, values: Any, players: Sequence[Hashable] | int | None = None,
                 order: str = "binary") -> None:
        """A general game from its values, as ``solve`` takes them (see ``solve``)."""
        order = _convert.choice(order, "order", ("binary", "lex", "size"))
        if _convert.is_pandas(values):
            values = _convert.pandas_values(values)
            if isinstance(values, Mapping):
                order = "binary"
        if isinstance(values, Mapping):
            numbers_, names = _convert.from_mapping(values, players)
            order = "binary"
        else:
            numbers_ = _convert.numbers_of(values, "values", _convert.MAX_GENERAL_NUMBERS,
                                           f"more than {_convert.MAX_GENERAL_NUMBERS} numbers; "
                                           f"{_convert.TOO_MANY_GENERAL}")
            count = len(numbers_)
            n = count.bit_length()
            if count < 1 or count != (1 << n) - 1:
                raise ValueError(f"{count} number{'s' if count != 1 else ''}; a general game has "
                                 f"2^n - 1 numbers (1, 3, 7, 15, 31, ...){_count_hint(count)}")
            names = _convert.player_names(players, n, "a game of "
                                          f"{count} numbers")
        self._set(_general(numbers_, order), names, ("values", numbers_, order))

    def _set(self, core: _nucleolus.Game, names: tuple[Hashable, ...],
             source: tuple[Any, ...]) -> None:
        self._core = core
        self.players = names
        self._source = source

    @classmethod
    def _made(cls, core: _nucleolus.Game, names: tuple[Hashable, ...],
              source: tuple[Any, ...]) -> Game:
        game = cls.__new__(cls)
        game._set(core, names, source)
        return game

    @classmethod
    def voting(cls, quota: _convert.Number, weights: Any,
               players: Sequence[Hashable] | None = None) -> Game:
        """A weighted voting game: S wins (value 1) when its weight reaches the quota.

        Parameters
        ----------
        quota : int, float, Fraction or str
            Positive.
        weights : sequence, NumPy array or mapping
            Nonnegative, one per player; a mapping (or pandas Series) from names to
            weights names the players too.
        players : sequence, optional
            The players' names, in the order of the weights.

        Examples
        --------
        >>> Game.voting(51, {"A": 50, "B": 30, "C": 20})
        nucleolus.Game(voting game, 3 players, quota 51; players 'A', 'B', 'C')
        """
        if _convert.is_pandas(weights):
            weights = dict(zip(weights.index, weights.to_numpy().tolist()))
        if isinstance(weights, Mapping):
            if players is not None:
                raise ValueError("players: the weights' mapping names the players already")
            players = list(weights.keys())
            weights = list(weights.values())
        numbers_ = _convert.numbers_of(weights, "weights", _convert.MAX_VOTING_PLAYERS,
                                       _convert.TOO_MANY_VOTING)
        quota_text = _convert.number_text(quota, "quota")
        quota_double = _convert.sequence_numbers([quota], "quota")
        n = len(numbers_)
        names = _convert.player_names(players, n, f"a game of {n} weights")
        core: _nucleolus.Game
        if isinstance(numbers_, list) or isinstance(quota_double, list) or \
                numbers_.dtype == np.int64 and not _small_integers(numbers_):
            texts = numbers_ if isinstance(numbers_, list) else [
                _convert.number_text(x, f"weights[{k}]") for k, x in enumerate(numbers_.tolist())]
            core = _nucleolus.voting_exact(quota_text, texts)
        else:
            core = _nucleolus.voting_doubles(float(quota_double[0]),
                                             numbers_.astype(np.float64, copy=False))
        return cls._made(core, names, ("voting", quota, weights))

    @classmethod
    def from_function(cls, v: Callable[[Any], Any], players: Sequence[Hashable] | int,
                      vectorized: bool = False) -> Game:
        """A general game from its characteristic function.

        Parameters
        ----------
        v : callable
            Scalar: ``v(coalition)`` with the coalition a frozenset of players' names,
            returning an int, float, Fraction or str. Vectorised: ``v(masks)`` with
            ``masks`` a NumPy uint64 array of bit masks (bit i is the (i+1)-th player) in
            blocks, returning an array of their values (float, int or object of Fractions).
            The empty coalition is not asked; it is worth 0.
        players : int or sequence
            n (the players are 1..n) or the players' names.
        vectorized : bool
            Whether v takes arrays of masks.

        Raises
        ------
        Exception
            Whatever v raises, with a note (``__notes__``) that names the coalition.
        ValueError
            More than 28 players, a value out of range, an array of the wrong shape.
        TypeError
            v returned something that is not a number.

        Examples
        --------
        >>> g = Game.from_function(lambda s: len(s) ** 2, ["A", "B", "C"])
        >>> g
        nucleolus.Game(general game, 3 players; players 'A', 'B', 'C')
        >>> import numpy as np
        >>> def glove(masks):
        ...     left = (masks & 1) + (masks >> 1 & 1)
        ...     return np.minimum(left, masks >> 2 & 1).astype(float)
        >>> Game.from_function(glove, 3, vectorized=True)
        nucleolus.Game(general game, 3 players)
        """
        vectorized = _convert.flag(vectorized, "vectorized")
        if not callable(v):
            raise TypeError(f"v must be callable, not {type(v).__name__}")
        names = _convert.player_names(players, None, "")
        n = len(names)
        if n > _convert.MAX_GENERAL_PLAYERS:
            raise ValueError(f"players: {n} players; {_convert.TOO_MANY_GENERAL}")
        count = (1 << n) - 1
        values = _blocks(v, names, count) if vectorized else _each(v, names, count)
        return cls._made(_general(values, "binary"), names, ("values", values, "binary"))

    @property
    def kind(self) -> str:
        return "voting" if self._core.is_voting else "general"

    @property
    def description(self) -> str:
        return self._core.description

    def values(self, order: str = "binary") -> list[Fraction]:
        """v(S) of every nonempty coalition, exactly, in order "binary", "lex" or "size"
        (up to 28 players; a voting game's values are 0 and 1)."""
        order = _convert.choice(order, "order", ("binary", "lex", "size"))
        return [Fraction(v) for v in self._core.values(order)]

    def __len__(self) -> int:
        return int(self._core.players)

    def __repr__(self) -> str:
        shown = ""
        if self.players != tuple(range(1, len(self.players) + 1)):
            names = ", ".join(repr(p) for p in self.players[:10])
            shown = f"; players {names}{', ...' if len(self.players) > 10 else ''}"
        return f"nucleolus.Game({self.description}{shown})"

    def __eq__(self, other: object) -> bool:
        """The same players and the same numbers, exactly, however they were given."""
        if not isinstance(other, Game):
            return NotImplemented
        return self.players == other.players and self._core.same(other._core)

    def __hash__(self) -> int:
        return hash((self.description, self.players))

    def __reduce__(self) -> tuple[Any, ...]:
        if self._source[0] == "file" and self._source[1] == "-":
            raise TypeError("a game read from standard input cannot be pickled (it is "
                            "pickled by its path)")
        return (_rebuild, (self._source, self.players))


def _small_integers(values: npt.NDArray[Any]) -> bool:
    return values.size == 0 or (int(values.max()) <= 2**53 and int(values.min()) >= -2**53)


def _rebuild(source: tuple[Any, ...], players: tuple[Hashable, ...]) -> Game:
    kind = source[0]
    if kind == "values":
        _, numbers_, order = source
        return Game._made(_general(numbers_, order), players, source)
    if kind == "voting":
        _, quota, weights = source
        return Game.voting(quota, weights, players=list(players))
    if kind == "family":
        from . import games
        _, name, args = source
        made: Game = getattr(games, name)(*args)
        return made
    _, path, voting, order, format_ = source
    core = _nucleolus.read_file(path, voting, order, format_)
    return Game._made(core, players, source)


def _coalition(names: tuple[Hashable, ...], mask: int) -> frozenset[Hashable]:
    return frozenset(names[i] for i in range(len(names)) if mask >> i & 1)


def _each(v: Callable[[Any], Any], names: tuple[Hashable, ...], count: int) -> _convert.Numbers:
    """v of every coalition in bit order, one call each."""
    values: list[object] = []
    for mask in range(1, count + 1):
        coalition = _coalition(names, mask)
        try:
            values.append(v(coalition))
        except Exception as e:
            e.add_note(f"in v({set(coalition) or '{}'}), coalition {mask} in bit order")
            raise
    for k, x in enumerate(values):
        if not isinstance(x, (numbers.Number, str, np.generic)):
            raise TypeError(f"v({set(_coalition(names, k + 1))}) returned {x!r}, not a number")
    return _convert.sequence_numbers(values, "v")


def _texts(values: npt.NDArray[Any]) -> list[str]:
    if values.dtype == np.int64:
        return [str(x) for x in values.tolist()]
    return [_convert.float_text(x) for x in values.tolist()]


def _blocks(v: Callable[[Any], Any], names: tuple[Hashable, ...], count: int) -> _convert.Numbers:
    """v of every coalition in bit order, asked in blocks of masks: an int64 table while
    the blocks are integers (read in place, exact past 2^53), float64 once one is not, exact
    texts once one holds Fractions."""
    out: npt.NDArray[Any] | None = None
    exact: list[str] | None = None
    for first in range(1, count + 1, _BLOCK):
        masks = np.arange(first, min(first + _BLOCK, count + 1), dtype=np.uint64)
        try:
            block = np.asarray(v(masks))
        except Exception as e:
            e.add_note(f"in v(masks) for the coalitions {first} to {first + masks.size - 1} in "
                       f"bit order (bit i is player {names[0]!r} for i = 0, ...)")
            raise
        if block.shape != masks.shape:
            raise ValueError(f"v(masks) returned shape {block.shape} for {masks.size} masks "
                             f"(coalitions {first} to {first + masks.size - 1})")
        kind = block.dtype.kind
        if kind not in "fiubO":
            raise TypeError(f"v(masks) returned {block.dtype} values, not numbers")
        if kind == "f" and not np.isfinite(block).all():
            bad = int(masks[~np.isfinite(block)][0])
            raise ValueError(f"v({set(_coalition(names, bad))}) = {block[bad - first]!r} "
                             f"is out of range")
        done = slice(0, first - 1)
        integers = kind in "ib" or kind == "u" and (block.size == 0 or int(block.max()) < 2**63)
        if exact is None and out is None and (integers or kind == "f"):
            out = np.empty(count, dtype=np.int64 if integers else np.float64)
        if exact is None and out is not None:
            if out.dtype == np.float64 and integers and not _small_integers(block):
                exact = _texts(out[done])
            elif out.dtype == np.int64 and kind == "f":
                if _small_integers(out[done]):
                    out = out.astype(np.float64)
                else:
                    exact = _texts(out[done])
            elif kind == "O" or not integers and kind != "f":
                exact = _texts(out[done])
        if exact is None and out is not None:
            out[first - 1:first - 1 + masks.size] = block
            continue
        if exact is None:
            exact = []
        for mask, x in zip(masks.tolist(), block.tolist()):
            exact.append(_convert.number_text(x, f"v({set(_coalition(names, mask))})"))
    if exact is not None:
        return exact
    assert out is not None
    return out

"""Arguments as the C++ side takes them: numbers, coalitions, players, flags and paths.

Every check that can refuse an argument runs before anything of the game's size is
allocated, and names the argument; the limits and their messages are the program's.
"""

from __future__ import annotations

import itertools
import numbers
import os
from decimal import Decimal
from fractions import Fraction
from typing import TYPE_CHECKING, Any, Hashable, Iterable, Mapping, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

if TYPE_CHECKING:
    from ._game import Game

# The program's reader refuses past these, with these messages.
MAX_GENERAL_PLAYERS = 28
MAX_VOTING_PLAYERS = 1000000
MAX_NUMBER_LENGTH = 4096  # characters of one number
MAX_GENERAL_NUMBERS = (1 << MAX_GENERAL_PLAYERS) - 1
TOO_MANY_GENERAL = (f"a general game has at most {MAX_GENERAL_PLAYERS} players "
                    f"(2^{MAX_GENERAL_PLAYERS} - 1 numbers)")
TOO_MANY_VOTING = (f"more than {MAX_VOTING_PLAYERS + 1} numbers; a voting game has the quota "
                   f"and at most {MAX_VOTING_PLAYERS} weights")

_EXACT_INT = 2**53  # integers of at most this size are doubles exactly
# An integer of more bits than this has more than MAX_NUMBER_LENGTH digits, so it is refused
# before str() (which CPython itself refuses past 4300 digits).
_MAX_INTEGER_BITS = int(MAX_NUMBER_LENGTH / 0.30103) + 1

Numbers = Union[npt.NDArray[np.float64], npt.NDArray[np.int64], list[str]]
Players = tuple[Hashable, ...]

# The arguments' types as the public functions annotate them.
Number = Union[int, float, Fraction, Decimal, str]
Names = Sequence[Hashable]
PlayersArg = Union[Names, int, None]
Path = Union[str, "os.PathLike[str]"]
# A game's values; a pandas Series is one too (Any to a type checker without its stubs).
Values = Union["Game", npt.NDArray[Any], Sequence[Number], Mapping[Any, Any], Iterable[Number]]
Weights = Union[npt.NDArray[Any], Sequence[Number], Mapping[Any, Any]]


def flag(value: object, name: str) -> bool:
    """A yes-or-no argument: True or False (NumPy's too), nothing that is merely truthy."""
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    raise TypeError(f"{name} must be True or False, not {value!r}")


def path_text(path: object) -> str:
    """A file's name: a str or an os.PathLike of one."""
    if isinstance(path, str):
        return path
    if isinstance(path, os.PathLike):
        name = os.fspath(path)
        if isinstance(name, str):
            return name
    if isinstance(path, (bytes, bytearray)):
        raise TypeError("path must be a str or os.PathLike, not bytes (os.fsdecode(path) "
                        "gives the str)")
    raise TypeError(f"path must be a str or os.PathLike, not {type(path).__name__}")


def choice(value: object, name: str, allowed: Sequence[str]) -> str:
    if not isinstance(value, str) or value not in allowed:
        raise ValueError(f"{name} must be one of {', '.join(map(repr, allowed))}, not {value!r}")
    return value


def float_text(x: float) -> str:
    """The exact number a float stands for, as text: the shortest decimal that reads back
    to it (repr), so 0.1 is one tenth, as in a .npy file.

    The one place in Python where a float becomes an exact number (a list that mixes floats
    with Fractions or strs); floats alone go to the library as float64, which reads each as
    api::Game::FromValues says, so the two must agree.
    """
    return repr(float(x))


def _integer_text(x: int, where: str) -> str:
    if x.bit_length() > _MAX_INTEGER_BITS:
        raise ValueError(f"{where} (an integer of {x.bit_length()} bits) is out of range: a "
                         f"number has at most {MAX_NUMBER_LENGTH} characters")
    return str(x)


def number_text(x: object, where: str) -> str:
    """The exact text of one number: str stays, Fraction is p/q, float its shortest decimal."""
    if isinstance(x, str):
        return x
    if isinstance(x, (bool, np.bool_)):
        return "1" if x else "0"
    if isinstance(x, Decimal):
        if not x.is_finite():
            raise ValueError(f"{where} ({x!r}) is out of range")
        return str(x)
    if isinstance(x, numbers.Integral):
        return _integer_text(int(x), where)
    if isinstance(x, numbers.Rational):
        p, q = int(x.numerator), int(x.denominator)
        return f"{_integer_text(p, where)}/{_integer_text(q, where)}"
    if isinstance(x, (float, np.floating)):
        if not np.isfinite(x):
            raise ValueError(f"{where} ({x!r}) is out of range")
        return float_text(float(x))
    raise TypeError(f"{where} must be a number (int, float, Fraction, Decimal or str), "
                    f"not {type(x).__name__}")


def _all_doubles(xs: Sequence[object]) -> bool:
    """Whether every number of xs is a double exactly (and none is a str or Fraction)."""
    for x in xs:
        if isinstance(x, (float, np.floating, bool, np.bool_)):
            continue
        if isinstance(x, numbers.Integral) and abs(int(x)) <= _EXACT_INT:
            continue
        return False
    return True


def _array_numbers(values: np.ndarray[Any, Any], name: str) -> Numbers:
    if values.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {values.shape}")
    kind = values.dtype.kind
    if kind == "f":
        if values.dtype == np.float64:
            return np.ascontiguousarray(values)  # no copy when it is contiguous
        if values.dtype.itemsize < 8:
            return values.astype(np.float64)
    if kind in "ib" or (kind == "u" and values.dtype.itemsize < 8):
        return np.ascontiguousarray(values, dtype=np.int64)
    if kind == "u" and (values.size == 0 or int(values.max()) < 2**63):
        return values.astype(np.int64)
    if kind not in "uifbOU":  # U: exact numbers as text, such as "1/3"
        raise TypeError(f"{name} must hold numbers, not {values.dtype}")
    return sequence_numbers(values.tolist(), name)


def sequence_numbers(values: Sequence[object], name: str) -> Numbers:
    """Numbers as a float64 array when each is a double exactly, else exact texts."""
    if _all_doubles(values):
        return np.array(values, dtype=np.float64)
    return [number_text(x, f"{name}[{k}]") for k, x in enumerate(values)]


def numbers_of(values: object, name: str, limit: int, too_many: str) -> Numbers:
    """values as the C++ side reads them: an array read in place where its dtype allows."""
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{name} must be numbers, not a {type(values).__name__}")
    size = getattr(values, "size", None) if isinstance(values, np.ndarray) else None
    if size is None:
        try:
            size = len(values)  # type: ignore[arg-type]
        except TypeError:
            if not isinstance(values, Iterable):
                raise TypeError(f"{name} must be numbers, not {type(values).__name__}") from None
            values = list(itertools.islice(values, limit + 1))  # no further than the limit
            size = len(values)
    if size > limit:
        raise ValueError(too_many)
    if isinstance(values, np.ndarray):
        return _array_numbers(values, name)
    if not isinstance(values, Sequence):
        values = list(values)  # type: ignore[call-overload]
    return sequence_numbers(values, name)  # type: ignore[arg-type]


def player_names(players: object, n: int | None, what: str) -> Players:
    """The players' names: 1..n by default, else a sequence of n distinct hashables."""
    if players is None:
        if n is None:
            raise TypeError("players must be given: n or a sequence of names")
        return tuple(range(1, n + 1))
    if isinstance(players, numbers.Integral) and not isinstance(players, (bool, np.bool_)):
        count = int(players)
        if count < 1:
            raise ValueError(f"players must be at least 1, not {count}")
        names: Players = tuple(range(1, count + 1))
    elif isinstance(players, (str, bytes)) or not isinstance(players, Iterable):
        raise TypeError(f"players must be a count or a sequence of names, not {players!r}")
    else:
        names = tuple(players)
        for name in names:
            if not isinstance(name, Hashable):
                raise TypeError(f"players: {name!r} cannot name a player (not hashable)")
        seen: set[Hashable] = set()
        for name in names:
            if name in seen:
                raise ValueError(f"players names {name!r} twice")
            seen.add(name)
    if n is not None and len(names) != n:
        raise ValueError(f"players names {len(names)} players; {what} has {n}")
    return names


def _members(key: object, index: Mapping[Hashable, int] | None) -> list[object]:
    """The members of one coalition key: a tuple, set or list, a "1,2" string, or one player."""
    if isinstance(key, (tuple, frozenset, set, list)):
        return list(key)
    if isinstance(key, str):
        if index is not None and key in index:
            return [key]
        parts = [p.strip() for p in key.split(",")] if key.strip() else []
        members: list[object] = []
        if index is not None:
            members.extend(parts)
            return members
        for p in parts:
            if not p.isdigit():
                raise ValueError(f"coalition {key!r}: players are numbered 1, 2, ... "
                                 f"(or named by players=)")
            members.append(int(p))
        return members
    return [key]


def coalition_mask(key: object, index: Mapping[Hashable, int] | None) -> int:
    """The bit mask of a coalition key (bit i - 1 is player i)."""
    members = _members(key, index)
    mask = 0
    for player in members:
        if index is not None:
            try:
                bit = index[player]
            except (KeyError, TypeError):
                raise ValueError(f"coalition {key!r}: {player!r} is not one of the players") from None
        else:
            number = int(player) if isinstance(player, numbers.Integral) and \
                not isinstance(player, (bool, np.bool_)) else 0
            if number < 1:
                raise ValueError(f"coalition {key!r}: players are numbered 1, 2, ... "
                                 f"(or named by players=)")
            if number > MAX_GENERAL_PLAYERS:
                raise ValueError(f"coalition {key!r}: player {number}: {TOO_MANY_GENERAL}")
            bit = number - 1
        if mask >> bit & 1:
            raise ValueError(f"coalition {key!r} names a player twice")
        mask |= 1 << bit
    return mask


def from_mapping(values: Mapping[Any, object], players: object) -> tuple[Numbers, Players]:
    """Values in bit order from {coalition: value}; a missing coalition is worth 0."""
    index: dict[Hashable, int] | None = None
    names: Players | None = None
    if players is not None:
        names = player_names(players, None, "")
        if len(names) > MAX_GENERAL_PLAYERS:
            raise ValueError(f"players names {len(names)}: {TOO_MANY_GENERAL}")
        index = {name: k for k, name in enumerate(names)}
    masks: dict[int, tuple[object, object]] = {}
    for key, value in values.items():
        mask = coalition_mask(key, index)
        if mask in masks:
            raise ValueError(f"coalitions {masks[mask][0]!r} and {key!r} are the same")
        masks[mask] = (key, value)
    empty = masks.pop(0, None)
    if empty is not None and Fraction(number_text(empty[1], "the empty coalition's value")) != 0:
        raise ValueError("the empty coalition is worth 0")
    if names is None:
        if not masks:
            raise ValueError("the game names no player")
        names = tuple(range(1, max(masks).bit_length() + 1))
    count = (1 << len(names)) - 1
    listed = [value for _, value in masks.values()]
    if _all_doubles(listed):
        array = np.zeros(count, dtype=np.float64)
        if masks:
            array[np.fromiter(masks.keys(), dtype=np.int64, count=len(masks)) - 1] = \
                np.array(listed, dtype=np.float64)
        return array, names
    texts = ["0"] * count
    for mask, (key, value) in masks.items():
        texts[mask - 1] = number_text(value, f"values[{key!r}]")
    return texts, names


def pandas_values(values: Any) -> object:
    """A pandas Series (or one-column DataFrame) as a mapping by its labels or a sequence."""
    if hasattr(values, "columns"):
        columns = list(values.columns)
        if len(columns) != 1:
            raise ValueError(f"values: a DataFrame of {len(columns)} columns; pass one column, "
                             f"such as values[{columns[0]!r}]" if columns else
                             "values: a DataFrame without columns")
        values = values[columns[0]]
    index = values.index
    if type(index).__name__ == "RangeIndex" and index.start == 0 and index.step == 1:
        return values.to_numpy()
    labels = list(index)
    if all(isinstance(k, (tuple, frozenset, set, str)) for k in labels):
        if not index.is_unique:
            twice = labels[list(index.duplicated()).index(True)]
            raise ValueError(f"values: the Series' index has the label {twice!r} twice"
                             + (" (pandas cuts tuple keys of different lengths to one level: "
                                "index by frozensets or \"1,2\" strings)"
                                if type(index).__name__ == "MultiIndex" else ""))
        return dict(zip(labels, values.to_numpy().tolist()))
    kind = type(index).__name__
    raise ValueError(f"values: a Series indexed by a {kind} ({index.dtype} labels such as "
                     f"{labels[0]!r}) is read neither by position (that needs the default "
                     f"RangeIndex) nor by coalition (tuples, frozensets or \"1,2\" strings)")


def is_pandas(values: object) -> bool:
    return type(values).__module__.split(".")[0] == "pandas" and hasattr(values, "index")


# The options of owen (partition), myerson (edges) and the (pre)kernel check (point).
Blocks = Optional[Sequence[Sequence[int]]]
PointArg = Optional[Sequence[Number]]
ConceptOptions = dict[str, Any]  # the keyword arguments they become for _nucleolus.solve


def _player(i: object, name: str) -> int:
    if not isinstance(i, numbers.Integral) or isinstance(i, bool) or int(i) < 1:
        raise ValueError(f"{name}: player {i!r}; players are numbered 1, 2, ...")
    return int(i)


def concept_options(partition: object, edges: object, point: object) -> ConceptOptions:
    extras: ConceptOptions = {}
    if partition is not None:
        if isinstance(partition, (str, bytes)) or not isinstance(partition, Iterable):
            raise TypeError(f"partition must be blocks of players, not {type(partition).__name__}")
        extras["partition"] = [[_player(i, "partition") for i in block] for block in partition]
    if edges is not None:
        if isinstance(edges, (str, bytes)) or not isinstance(edges, Iterable):
            raise TypeError(f"edges must be pairs of players, not {type(edges).__name__}")
        pairs = []
        for edge in edges:
            ends = list(edge)
            if len(ends) != 2:
                raise ValueError(f"edges: {edge!r} is not a pair of players")
            pairs.append((_player(ends[0], "edges"), _player(ends[1], "edges")))
        extras["edges"] = pairs
    if point is not None:
        if isinstance(point, (str, bytes)) or not isinstance(point, Iterable):
            raise TypeError(f"point must be numbers, not {type(point).__name__}")
        extras["point"] = [number_text(x, f"point[{k}]") for k, x in enumerate(point)]
    return extras

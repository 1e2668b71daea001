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
normalised Banzhaf index); and "prekernel", "kernel", "tau", "gately", "modiclus",
"equal-division", "cis", "ensc", "owen" (with ``partition=``), "myerson" (with ``edges=``)
and the voting indices "deegan-packel", "public-good", "johnston", "coleman-prevent",
"coleman-initiate" (docs/concepts-more.md).

    >>> nucleolus.solve([0, 0, 1, 0, 1, 0, 1], concept="shapley").fractions
    [Fraction(2, 3), Fraction(1, 6), Fraction(1, 6)]

A game can be made first: ``Game(values)``, ``Game.voting(quota, weights)``,
``Game.from_function(v, players)`` (a characteristic function of frozensets of players, or
vectorised over NumPy arrays of bit masks) or ``read(path)``. Players may have names
(``players=[...]``, or weights and coalitions keyed by them), which every result carries;
a pandas Series indexed by coalitions is read by its labels. Results and games compare
equal by their exact content and pickle.

    >>> r = nucleolus.solve({("a", "b"): 1, ("a", "b", "c"): 1}, players=["a", "b", "c"])
    >>> r.to_dict(exact=True)
    {'a': Fraction(1, 2), 'b': Fraction(1, 2), 'c': Fraction(0, 1)}

An uncertified answer is returned, not raised: ``certified`` is False, ``reason`` says why
(or that the check was skipped with ``certify=False``), ``payoffs`` are the floating-point
point of the linear programmes, which nothing has proven, and ``fractions`` is None.
A game it cannot use raises ValueError with the program's message; a failure of the LP
library raises RuntimeError. Ctrl-C stops a solve with KeyboardInterrupt; other threads
run while a solve runs.
"""

# The OpenMP runtime reads this as it loads, with the module: its threads then wait
# passively between the solve's parallel passes instead of taking the cores the serial
# LP needs (see docs/faults.md). A value already set is kept.
import os as _os

_os.environ.setdefault("OMP_WAIT_POLICY", "passive")

from . import _convert, _nucleolus
from ._game import Game
from ._result import Result

__all__ = ["CONCEPTS", "Failure", "Game", "Result", "read", "solve", "solve_voting", "solve_file",
           "solve_many"]

#: The library's version, as the program's --version and the package's metadata give it.
__version__: str = _nucleolus.__version__

_ORDERS = ("binary", "lex", "size")
_FORMATS = ("auto", "text", "json", "npy")
CONCEPTS: tuple[str, ...] = tuple(_nucleolus.concepts())


def _concept(concept: object, prenucleolus: object) -> str:
    """The concept to compute; prenucleolus=True is the concept "prenucleolus"."""
    pre = _convert.flag(prenucleolus, "prenucleolus")
    if concept is None:
        return "prenucleolus" if pre else "nucleolus"
    which = _convert.choice(concept, "concept", CONCEPTS)
    if pre and which != "prenucleolus":
        raise ValueError(f"prenucleolus=True is the concept 'prenucleolus', not {which!r}")
    return which


def _solved(game: Game, which: str, certify: object, extras: _convert.ConceptOptions) -> Result:
    solution = _nucleolus.solve(game._core, which, _convert.flag(certify, "certify"), **extras)
    return Result(solution, game.description, game.players)


def solve(values: _convert.Values, order: str = "binary", prenucleolus: bool = False,
          certify: bool = True, concept: str | None = None,
          players: _convert.PlayersArg = None, partition: _convert.Blocks = None,
          edges: _convert.Blocks = None, point: _convert.PointArg = None) -> Result:
    """The nucleolus of a general game, or another concept's point.

    Parameters
    ----------
    values : array, sequence, mapping, pandas Series or Game
        The 2^n - 1 coalition values: a NumPy array (float64 and int64 are read in
        place), or a list of int, float, Fraction, Decimal or str ("0.1", "8/3",
        "-2.5e-3"); a str, Fraction or Decimal is exact, a float its shortest decimal
        (0.1 is 1/10). Or a
        mapping from coalitions to values: tuples or frozensets of players, or "1,2"
        strings as in JSON files; a missing coalition is worth 0 and n is the largest
        player named (or len(players)). A pandas Series indexed by coalitions is such a
        mapping, read by label; one with the default RangeIndex is a sequence. Or a Game.
    order : {"binary", "lex", "size"}
        Of a sequence. "binary": v({1}), v({2}), v({1,2}), v({3}), ..., v(N) (bit i-1 is
        player i); "lex": v(N), then the proper coalitions in the order of their sorted
        member lists, v({1}), v({1,2}), ..., v({n}), as in the programs' game files;
        "size": by size, then by member list, v({1}), ..., v({n}), v({1,2}), ..., v(N).
    prenucleolus : bool
        Drop the lower bounds x_i >= v({i}); the same as concept="prenucleolus".
    certify : bool
        Check the answer in exact arithmetic. An uncertified answer is returned with
        certified False and the reason, its payoffs the unproven floating-point point
        and fractions None. (Shapley and Banzhaf are exact whatever it says.)
    concept : str, optional
        One of CONCEPTS, as the program's --concept: "nucleolus" (the default),
        "prenucleolus", "per-capita", "least-core", "shapley", "banzhaf", "prekernel",
        "kernel", "tau", "gately", "modiclus", "equal-division", "cis", "ensc", "owen",
        "myerson", and for voting games "deegan-packel", "public-good", "johnston",
        "coleman-prevent", "coleman-initiate".
    players : sequence or int, optional
        The players' names (a mapping's coalitions then name them too).
    partition : sequence of sequences of int, optional
        owen: the coalition structure, blocks of 1-based players: [[1, 2], [3, 4]].
    edges : sequence of pairs of int, optional
        myerson: the graph, pairs of 1-based players: [(1, 2), (2, 3)].
    point : sequence of numbers, optional
        prekernel and kernel: a point to check instead of computing one.

    Returns
    -------
    Result

    Raises
    ------
    ValueError
        A game it cannot use (the nucleolus program's message), an unknown concept or
        one that contradicts prenucleolus=True.
    TypeError
        An argument of the wrong type (a str as values, a flag that is not a bool).
    RuntimeError
        The LP library failed.
    MemoryError
        The game does not fit in memory.

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve({(1, 2): 60, (1, 3): 80, (2, 3): 90, (1, 2, 3): 120}).fractions
    [Fraction(80, 3), Fraction(110, 3), Fraction(170, 3)]
    >>> nucleolus.solve({"1,2": 1, "1,2,3": 1}).to_dict()
    {1: 0.5, 2: 0.5, 3: 0.0}
    >>> nucleolus.solve([0, 0, 1, 0, 1, 1, 2], players=["x", "y", "z"])
    nucleolus.Result(nucleolus of general game, 3 players: {'x': 0.666667, 'y': 0.666667, 'z': 0.666667}, certified)
    """
    which = _concept(concept, prenucleolus)
    if isinstance(values, Game):
        if players is not None:
            raise ValueError("players: a Game names its players already")
        game = values
    else:
        game = Game(values, players=players, order=order)
    return _solved(game, which, certify, _convert.concept_options(partition, edges, point))


def solve_voting(quota: _convert.Number, weights: _convert.Weights, prenucleolus: bool = False,
                 certify: bool = True, concept: str | None = None,
                 players: _convert.Names | None = None, partition: _convert.Blocks = None,
                 edges: _convert.Blocks = None, point: _convert.PointArg = None) -> Result:
    """The nucleolus of a weighted voting game, or another concept's point.

    A coalition wins (value 1) when its weight reaches the quota, else loses (0), and
    v(N) = 1.

    Parameters
    ----------
    quota : int, float, Fraction, Decimal or str
        Positive.
    weights : sequence, NumPy array, mapping or pandas Series
        Nonnegative, one per player, numbers as in solve; a mapping from names to
        weights names the players.
    prenucleolus, certify, concept
        As in solve. "shapley" and "banzhaf" also give the swings and the normalised
        Banzhaf index (hundreds of players with integer weights); "per-capita" takes up
        to 28 players (it runs on the table of values).
    players : sequence, optional
        The players' names, in the order of the weights.
    partition, edges, point
        As in solve.

    Returns
    -------
    Result

    Examples
    --------
    >>> import nucleolus
    >>> nucleolus.solve_voting(6, [4, 3, 2, 2]).fractions
    [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)]
    >>> nucleolus.solve_voting(51, {"A": 50, "B": 30, "C": 20}, concept="shapley").to_dict()
    {'A': 0.6666666666666666, 'B': 0.16666666666666666, 'C': 0.16666666666666666}
    """
    which = _concept(concept, prenucleolus)
    return _solved(Game.voting(quota, weights, players=players), which, certify,
                   _convert.concept_options(partition, edges, point))


def _read_message(message: str) -> str:
    """The reader's hint in the module's words."""
    return message.replace("use --voting", "use voting=True").replace(
        "leave out --voting", "use voting=False")


def read(path: _convert.Path, voting: bool = False, order: str | None = None,
         format: str = "auto") -> Game:
    """A game file read as the nucleolus program reads it, for solve().

    Parameters
    ----------
    path : str or os.PathLike
        The file; "-" is standard input.
    voting : bool
        A text file holds the quota and the weights.
    order : {"lex", "binary", "size"}, optional
        Of a text or .npy file's values; None: "lex" for text, "binary" for .npy.
    format : {"auto", "text", "json", "npy"}
        "json": values or a voting rule; "npy": a 1-D float64 or int64 array of the
        2^n - 1 values, as numpy.save writes it; "auto": by the file's extension, else
        its first bytes.

    Raises
    ------
    ValueError
        A file it cannot use, with the program's message.

    Examples
    --------
    >>> import nucleolus, pathlib, tempfile
    >>> path = pathlib.Path(tempfile.mkdtemp()) / "game.txt"
    >>> _ = path.write_text("6 4 3 2 2")
    >>> nucleolus.read(path)
    Traceback (most recent call last):
    ...
    ValueError: ...: 5 numbers; a general game has 2^n - 1 numbers (1, 3, 7, 15, 31, ...); as a voting game this is a quota and 4 weights: use voting=True
    >>> nucleolus.read(path, voting=True)
    nucleolus.Game(voting game, 4 players, quota 6)
    """
    name = _convert.path_text(path)
    voting = _convert.flag(voting, "voting")
    order = None if order is None else _convert.choice(order, "order", _ORDERS)
    format = _convert.choice(format, "format", _FORMATS)
    try:
        core = _nucleolus.read_file(name, voting, order, format)
    except ValueError as e:
        raise ValueError(_read_message(str(e))) from None
    return Game._made(core, tuple(range(1, core.players + 1)),
                      ("file", name, voting, order, format))


def solve_file(path: _convert.Path, voting: bool = False, order: str | None = None,
               prenucleolus: bool = False, certify: bool = True,
               concept: str | None = None, format: str = "auto", partition: _convert.Blocks = None,
               edges: _convert.Blocks = None, point: _convert.PointArg = None) -> Result:
    """The nucleolus (or another concept's point) of a game file: solve(read(path, ...)).

    voting, order and format as in read; the rest as in solve.
    """
    which = _concept(concept, prenucleolus)
    return _solved(read(path, voting, order, format), which, certify,
                   _convert.concept_options(partition, edges, point))


# The toolbox: game families, properties, the core, pictures (imported after the above,
# which they use).
from . import games  # noqa: E402
from ._toolbox import core_vertices, in_core, least_core, properties  # noqa: E402
from ._plotting import plot  # noqa: E402

__all__ += ["games", "properties", "in_core", "core_vertices", "least_core", "plot"]

from .batch import Failure, solve_many  # noqa: E402  (batch uses the names above)

__all__ += ["batch"]

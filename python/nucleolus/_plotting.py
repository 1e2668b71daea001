"""Pictures of 3- and 4-player games: the imputation set, the core, the solution points.

matplotlib (Debian's python3-matplotlib) is imported by ``plot`` alone.
"""

from __future__ import annotations

import math
from fractions import Fraction
from typing import Any, Sequence

from . import solve
from ._game import Game
from ._toolbox import _as_game, core_vertices, least_core

__all__ = ["plot", "imputation_coordinates"]

_NAMES = {"nucleolus": "nucleolus", "prenucleolus": "prenucleolus", "shapley": "Shapley",
          "banzhaf": "Banzhaf (normalised)"}
# marker, colour, size: the nucleolus a ring around the others, which often coincide with it
_MARKERS = {"nucleolus": ("o", "#d62728", 15), "prenucleolus": ("s", "#9467bd", 6),
            "shapley": ("^", "#1f77b4", 7), "banzhaf": ("D", "#2ca02c", 5)}
_CORE_COLOUR = "#ffbf00"
# The corners of the imputation triangle and tetrahedron, player i's corner where x_i is
# largest.
_CORNERS: dict[int, list[tuple[float, ...]]] = {3: [(0.0, 0.0), (1.0, 0.0), (0.5, math.sqrt(3) / 2)],
            4: [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.5, math.sqrt(3) / 2, 0.0),
                (0.5, math.sqrt(3) / 6, math.sqrt(6) / 3)]}


class _Frame:
    """The affine map from x(N) = v(N) to the picture: x's weights (x_i - l_i) / s on the
    corners, l_i = v({i}) and s = v(N) - sum l_i. When the imputation set is a point or
    empty (s <= 0), the bounds are lowered alike until s = 1, so that the points near it
    still show."""

    def __init__(self, values: Sequence[Fraction], n: int) -> None:
        self.n = n
        self.low = [values[(1 << i) - 1] for i in range(n)]
        self.grand = values[(1 << n) - 2]
        spread = self.grand - sum(self.low)
        self.lowered = Fraction(0)
        if spread <= 0:
            self.lowered = (1 - spread) / n
            self.low = [li - self.lowered for li in self.low]
        self.scale = self.grand - sum(self.low)

    def weights(self, x: Sequence[Fraction]) -> list[Fraction]:
        return [(Fraction(xi) - li) / self.scale for xi, li in zip(x, self.low)]

    def point(self, x: Sequence[Any]) -> tuple[float, ...]:
        w = self.weights(x)
        corners = _CORNERS[self.n]
        return tuple(float(sum(wi * Fraction(c[d]) for wi, c in zip(w, corners)))
                     for d in range(len(corners[0])))

    def corner(self, i: int) -> tuple[float, ...]:
        return _CORNERS[self.n][i]


def imputation_coordinates(game: object, x: Sequence[Any]) -> tuple[float, ...]:
    """Where ``plot`` draws the point x of the game (2 coordinates for 3 players, 3 for 4).

    Examples
    --------
    >>> import nucleolus
    >>> imputation_coordinates(nucleolus.games.symmetric([0, 0, 1]), [1, 0, 0])
    (0.0, 0.0)
    """
    g = _as_game(game)
    return _Frame(g.values(), len(g)).point(x)


def _mask(coalition: int, x: Sequence[Fraction]) -> Fraction:
    return sum((x[i] for i in range(len(x)) if coalition >> i & 1), Fraction(0))


def _tight(vertices: list[list[Fraction]], values: Sequence[Fraction], shift: Fraction, n: int) -> dict[int, list[int]]:
    """For each proper coalition, the vertices where x(S) = v(S) - shift."""
    found = {}
    for s in range(1, (1 << n) - 1):
        at = [k for k, x in enumerate(vertices) if _mask(s, x) == values[s - 1] - shift]
        if at:
            found[s] = at
    return found


def _around(points: list[tuple[float, ...]], basis: tuple[tuple[float, ...], tuple[float, ...]] | None = None) -> list[int]:
    """Indices of points in order around their centre (in the plane of basis, if given)."""
    dim = len(points[0])
    centre = [sum(p[d] for p in points) / len(points) for d in range(dim)]
    if basis is None:
        flat = [(p[0] - centre[0], p[1] - centre[1]) for p in points]
    else:
        u, v = basis
        flat = [(sum((p[d] - centre[d]) * u[d] for d in range(dim)),
                 sum((p[d] - centre[d]) * v[d] for d in range(dim))) for p in points]
    return sorted(range(len(points)), key=lambda k: math.atan2(flat[k][1], flat[k][0]))


def _players_text(s: int, n: int) -> str:
    return "".join(str(i + 1) for i in range(n) if s >> i & 1)


def _points(game: Game, concepts: Sequence[str], grand: Fraction) -> list[tuple[str, list[Fraction]]]:
    points = []
    for name in concepts:
        if name not in _NAMES:
            raise ValueError(f"plot marks {', '.join(map(repr, _NAMES))}, not {name!r}")
        try:
            r = solve(game, concept=name)
        except ValueError:
            continue  # no imputation: no nucleolus to mark
        if not r.certified:
            continue
        assert r.fractions is not None
        x = list(r.fractions)
        if name == "banzhaf":
            total = sum(x)
            if total == 0:
                continue
            x = [xi * grand / total for xi in x]
        points.append((name, x))
    return points


def plot(game: object, ax: Any = None, concepts: Sequence[str] = ("nucleolus", "prenucleolus", "shapley", "banzhaf"),
         lines: bool = True, title: str | None = None) -> Any:
    """Draw a 3- or 4-player game's imputation set, core and solution points.

    The imputation set {x : x(N) = v(N), x_i >= v({i})} is a triangle (3 players) or a
    tetrahedron in a 3-D projection (4 players), player i's corner where x_i is largest
    (for a game whose imputation set is a point or empty, the set of x_i >= v({i}) - d,
    with d the least that makes it a triangle of some size, dotted).
    The core is shaded; when it is empty, the least core (the epsilon-core of the least
    epsilon) is shaded instead, its epsilon in the legend. The concepts' points are
    marked and named; the Banzhaf value, which need not add up to v(N), is scaled to
    v(N). With lines, the lines x(S) = v(S) of the coalitions that bound the core are
    drawn and labelled (3 players; for 4 the core's faces are those planes).

    Parameters
    ----------
    game : a Game, or values as ``solve`` takes them (binary order), of 3 or 4 players
    ax : a matplotlib Axes (a 3-D one for 4 players); None: a new figure's
    concepts : which of "nucleolus", "prenucleolus", "shapley", "banzhaf" to mark
    lines : draw the coalition lines (3 players)
    title : the axes' title; None: none

    Returns
    -------
    The Axes. The core (or least core) is a patch (3 players) or a collection (4) with
    gid "core"; each point a line with gid its concept's name.

    Raises
    ------
    ImportError
        When matplotlib is missing (Debian: python3-matplotlib).
    ValueError
        For a game of other than 3 or 4 players.
    """
    try:
        import matplotlib.pyplot as plt  # type: ignore[import]
    except ImportError as e:
        raise ImportError("nucleolus.plot needs matplotlib (Debian: apt-get install python3-matplotlib)") from e
    g = _as_game(game)
    n = len(g)
    if n not in (3, 4):
        raise ValueError(f"plot draws games of 3 or 4 players, not {n}")
    values = g.values()
    frame = _Frame(values, n)
    if ax is None:
        fig = plt.figure(figsize=(6.4, 6.4))
        ax = fig.add_subplot(projection="3d") if n == 4 else fig.add_subplot()
    vertices = core_vertices(g)
    shift = Fraction(0)
    label = "core"
    if not vertices:
        lc = least_core(g)
        vertices, shift = lc.vertices, lc.epsilon
        label = f"least core (empty core; \u03b5 = {lc.epsilon})"
    extra = (_draw3 if n == 3 else _draw4)(ax, frame, values, vertices, shift, label, lines)
    for name, x in _points(g, concepts, frame.grand):
        marker, colour, size = _MARKERS[name]
        p = frame.point(x)
        shown = ", ".join(str(xi) for xi in x)
        ring = name == "nucleolus"
        ax.plot(*[[c] for c in p], marker=marker, markersize=size, linestyle="none",
                markerfacecolor="none" if ring else colour, markeredgecolor=colour if ring else "black",
                markeredgewidth=2.0 if ring else 0.6, label=f"{_NAMES[name]} ({shown})", gid=name, zorder=5)
    handles, _ = ax.get_legend_handles_labels()
    ax.legend(handles=extra + handles, loc="lower center", bbox_to_anchor=(0.5, 0.0 if n == 3 else -0.08),
              ncol=2, fontsize=8, frameon=False)
    if title:
        ax.set_title(title)
    return ax


def _draw3(ax: Any, frame: _Frame, values: Sequence[Fraction], vertices: list[list[Fraction]],
           shift: Fraction, label: str, lines: bool) -> list[Any]:
    from matplotlib.patches import Polygon  # type: ignore[import]

    corners = [frame.corner(i) for i in range(3)]
    ax.add_patch(Polygon(corners, closed=True, fill=False, edgecolor="black", linewidth=1.2, gid="imputations",
                         linestyle="-" if frame.lowered == 0 else ":"))
    if frame.lowered:
        ax.text(0.5, -0.07, f"no imputation set to draw: the triangle is x_i >= v({{i}}) - {frame.lowered}",
                ha="center", fontsize=8)
    offsets = [(-0.04, -0.05, "right"), (0.04, -0.05, "left"), (0.0, 0.04, "center")]
    for i, (c, (dx, dy, ha)) in enumerate(zip(corners, offsets)):
        best = frame.low[i] + frame.grand - sum(frame.low)
        ax.text(c[0] + dx, c[1] + dy, f"player {i + 1}\nx{i + 1} = {best}", ha=ha, va="center", fontsize=9)
    points = [frame.point(x) for x in vertices]
    if len(points) >= 3:
        order = _around(points)
        ax.add_patch(Polygon([points[k] for k in order], closed=True, facecolor=_CORE_COLOUR, alpha=0.45,
                             edgecolor="#b07d00", linewidth=1.5, label=label, gid="core"))
    elif len(points) == 2:
        ax.plot([p[0] for p in points], [p[1] for p in points], color="#b07d00", linewidth=3, label=label, gid="core")
    else:
        ax.plot([points[0][0]], [points[0][1]], marker="*", color=_CORE_COLOUR, markersize=16,
                markeredgecolor="#b07d00", linestyle="none", label=label, gid="core")
    if lines:
        needed = min(2, len(vertices))
        centre = tuple(sum(p[d] for p in points) / len(points) for d in range(2))
        for s, at in sorted(_tight(vertices, values, shift, 3).items()):
            if len(at) < needed:
                continue
            _coalition_line(ax, frame, s, values[s - 1] - shift, centre)
    ax.set_aspect("equal")
    ax.set_xlim(-0.2, 1.2)
    ax.set_ylim(-0.36, 0.96)
    ax.axis("off")
    return []


def _coalition_line(ax: Any, frame: _Frame, s: int, bound: Fraction, centre: tuple[float, ...]) -> None:
    """The line x(S) = bound: the weight of one player k (S = {k} or N \\ {k}) is fixed."""
    k = next(i for i in range(3) if (s >> i & 1) == (1 if bin(s).count("1") == 1 else 0))
    low = sum((frame.low[i] for i in range(3) if s >> i & 1), Fraction(0))
    t = (bound - low) / frame.scale
    tau = t if bin(s).count("1") == 1 else 1 - t
    others = [i for i in range(3) if i != k]
    ends = []
    for a, b in ((others[0], others[1]), (others[1], others[0])):
        w = [Fraction(0)] * 3
        w[k], w[a] = tau, 1 - tau
        ends.append(tuple(float(sum(w[i] * Fraction(frame.corner(i)[d]) for i in range(3))) for d in range(2)))
    (x0, y0), (x1, y1) = ends
    ax.plot([x0, x1], [y0, y1], color="#555555", linewidth=0.9, linestyle="--", gid=f"x({_players_text(s, 3)})")
    # The label towards the end away from the core, where the lines part.
    if (x0 - centre[0]) ** 2 + (y0 - centre[1]) ** 2 > (x1 - centre[0]) ** 2 + (y1 - centre[1]) ** 2:
        (x0, y0), (x1, y1) = (x1, y1), (x0, y0)
    mx, my = x0 + 0.8 * (x1 - x0), y0 + 0.8 * (y1 - y0)
    angle = math.degrees(math.atan2(y1 - y0, x1 - x0)) % 180
    if angle > 90:
        angle -= 180  # text reads left to right
    ax.text(mx, my, f"x{_players_text(s, 3)} = {bound}", fontsize=7.5, color="#333333", ha="center",
            va="bottom", rotation=angle, rotation_mode="anchor")


def _draw4(ax: Any, frame: _Frame, values: Sequence[Fraction], vertices: list[list[Fraction]],
           shift: Fraction, label: str, lines: bool) -> list[Any]:
    from matplotlib.patches import Patch
    from mpl_toolkits.mplot3d.art3d import Poly3DCollection  # type: ignore[import]

    corners = [frame.corner(i) for i in range(4)]
    for a in range(4):
        for b in range(a + 1, 4):
            ax.plot(*[[corners[a][d], corners[b][d]] for d in range(3)], color="black", linewidth=0.8)
    for i, c in enumerate(corners):
        ax.text(c[0], c[1], c[2] + 0.04, f"player {i + 1}", fontsize=9, ha="center")
    points = [frame.point(x) for x in vertices]
    faces = []
    for s, at in sorted(_tight(vertices, values, shift, 4).items()):
        if len(at) < 3:
            continue
        face = [points[k] for k in at]
        basis = _plane_basis(face)
        if basis is None:
            continue
        faces.append([face[k] for k in _around(face, basis)])
    if faces:
        # Labelled through a proxy: matplotlib 3.6 cannot put a 3-D collection in a legend.
        ax.add_collection3d(Poly3DCollection(faces, facecolor=_CORE_COLOUR, alpha=0.35, edgecolor="#b07d00",
                                             linewidth=1.0, gid="core"))
        extra = [Patch(facecolor=_CORE_COLOUR, edgecolor="#b07d00", alpha=0.6, label=label)]
    else:
        ax.plot(*[[p[d] for p in points] for d in range(3)], color="#b07d00", marker="*", markersize=12,
                linewidth=2, label=label, gid="core")
        extra = []
    ax.set_xlim(0, 1)
    ax.set_ylim(0, 1)
    ax.set_zlim(0, 0.9)
    ax.set_axis_off()
    ax.view_init(elev=18, azim=-62)
    ax.set_box_aspect((1, 1, 0.9), zoom=1.1)
    return extra


def _plane_basis(face: list[tuple[float, ...]]) -> Any:
    """Two orthonormal directions of the plane through the points, None when they lie on a line."""
    o = face[0]
    u = None
    for p in face[1:]:
        d = [p[k] - o[k] for k in range(3)]
        norm = math.sqrt(sum(c * c for c in d))
        if norm > 1e-12:
            u = [c / norm for c in d]
            break
    if u is None:
        return None
    for p in face[1:]:
        d = [p[k] - o[k] for k in range(3)]
        along = sum(d[k] * u[k] for k in range(3))
        w = [d[k] - along * u[k] for k in range(3)]
        norm = math.sqrt(sum(c * c for c in w))
        if norm > 1e-9:
            return tuple(u), tuple(c / norm for c in w)
    return None


def _main(argv: Sequence[str]) -> int:
    """For the nucleolus program's --plot: OUT WIDTH HEIGHT, then the exact values in
    binary order. An SVG file says its size in pixels, as a PNG file has it."""
    out, width, height, *values = argv
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    dpi = 100
    fig: Any = plt.figure(figsize=(int(width) / dpi, int(height) / dpi), dpi=dpi)
    n = (len(values) + 1).bit_length() - 1
    ax = fig.add_subplot(projection="3d") if n == 4 else fig.add_subplot()
    plot([Fraction(v) for v in values], ax=ax)
    if out.endswith(".svg"):
        import io
        import re

        text = io.StringIO()
        fig.savefig(text, format="svg", dpi=dpi)
        svg = re.sub(r'width="[0-9.]+pt" height="[0-9.]+pt"', f'width="{int(width)}" height="{int(height)}"',
                     text.getvalue(), count=1)
        with open(out, "w", encoding="utf-8") as f:
            f.write(svg)
    else:
        fig.savefig(out, dpi=dpi)
    return 0

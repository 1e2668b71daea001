"""The toolbox from Python: families, properties, the core, pictures, and their CLI."""

import doctest
import json
import math
import os
import pathlib
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
from fractions import Fraction as F
from itertools import permutations

import pytest

import nucleolus
from nucleolus import _plotting as plotting, _toolbox as toolbox, games

PROGRAM = os.environ.get("NUCLEOLUS_BINARY")


@pytest.mark.parametrize("module", [games, toolbox, plotting])
def test_docstring_examples_run(module):
    assert doctest.testmod(module, raise_on_error=False).failed == 0


def talmud(estate, claims):
    """Aumann and Maschler's rule: equal awards on half-claims, then equal losses."""
    def equal_awards(amount, caps):
        award, left = [F(0)] * len(caps), F(amount)
        for k, i in enumerate(sorted(range(len(caps)), key=lambda i: caps[i])):
            award[i] = min(left / (len(caps) - k), caps[i])
            left -= award[i]
        return award
    half = [F(d) / 2 for d in claims]
    if estate <= sum(half):
        return equal_awards(estate, half)
    return [F(d) - a for d, a in zip(claims, equal_awards(sum(map(F, claims)) - estate, half))]


@pytest.mark.parametrize("estate, claims", [
    (F(1, 3), ["0.1", "0.2", "0.3"]),
    (F(1000001, 2), [1, 10**6, 3, F(7, 2)]),
    (F(9, 10), ["0.1", "0.2", "0.3", "0.4", "0.5", "0.6"]),
])
def test_bankruptcy_nucleolus_is_the_talmud_rule(estate, claims):
    exact = [F(c) for c in claims]
    assert nucleolus.solve(games.bankruptcy(estate, claims)).fractions == talmud(estate, exact)


def test_families_values_and_orders():
    g = games.glove([1, 2], [3])
    assert g.values() == [0, 0, 0, 0, 1, 1, 1]
    assert g.values("lex") == [1, 0, 0, 1, 0, 1, 0]  # v(N), v1, v12, v13, v2, v23, v3
    assert g.values("size") == [0, 0, 0, 0, 1, 1, 1]
    assert len(games.glove([1], [2], n=4)) == 4
    maj = games.majority({"A": 3, "B": 2, "C": 2}, share=F(1, 2))
    assert maj.kind == "voting" and maj.players == ("A", "B", "C") and maj.values() == [0, 0, 1, 0, 1, 1, 1]
    assert games.symmetric(["1/3", 1, 2.5]).values("size") == [F(1, 3)] * 3 + [1] * 3 + [F(5, 2)]
    assert games.airport([3, 1, 2], cost=True).values()[-1] == 3
    with pytest.raises(ValueError, match="left and a right"):
        games.glove([1], [1])
    with pytest.raises(ValueError, match="not a number"):
        games.bankruptcy("many", [1])
    with pytest.raises(ValueError, match="square"):
        games.mst([[0, 1], [1, 0], [2, 2]])


def test_assignment_and_spanning_tree_cores():
    a = games.assignment([[4, "1.5", 0], [3, 2, "0.1"], [0, 2.25, 1]])
    assert nucleolus.properties(a)["balanced"]
    assert nucleolus.in_core(a, nucleolus.solve(a).fractions)
    costs = [[0, 3, 5, 4], [3, 0, 1, 6], [5, 1, 0, 2], [4, 6, 2, 0]]
    pays = games.bird(costs)
    assert pays == [3, 1, 2]
    savings = [F(costs[0][i + 1]) - p for i, p in enumerate(pays)]
    assert nucleolus.in_core(games.mst(costs), savings)


def test_properties_mapping_and_witnesses():
    p = nucleolus.properties({(1,): 1, (1, 2): "0.5", (1, 2, 3): 3, (1, 3): 3, (2, 3): 1})
    assert list(p)[:6] == ["superadditive", "monotone", "convex", "essential", "zero-normalised", "balanced"]
    assert not p["monotone"] and p["monotone"].witness == [(1,), (1, 2)]
    assert "v({1}) = 1 > v({1,2}) = 1/2" == p["monotone"].detail
    assert p["balanced"] and p["essential"]
    assert "proper" not in p
    apex = nucleolus.properties(games.apex(4))
    assert apex["simple"] and apex["proper"] and apex["strong"] and not apex["veto-players"]
    assert not apex["balanced"] and apex["balanced"].detail.startswith("least core value")


def test_in_core_is_exact_where_floats_are_not():
    game = [0, 0, "0.3", 0, 0, 0, 1]  # v({1,2}) = 3/10
    assert nucleolus.in_core(game, ["0.1", "0.2", "0.7"])
    assert nucleolus.in_core(game, [0.1, 0.2, 0.7])  # a float is its shortest decimal
    r = nucleolus.in_core(game, [F(0.1), F(0.2), F(0.7)])  # the doubles' own values miss 1
    assert not r and not r.efficient and r.sum == F(0.1) + F(0.2) + F(0.7)
    out = nucleolus.in_core(game, [F(1, 10), F(1, 5) - F(1, 10**30), F(7, 10) + F(1, 10**30)])
    assert not out and out.most_violated == (1, 2) and out.excess == F(1, 10**30)


def marginals(values, n):
    result = set()
    for order in permutations(range(n)):
        x, s = [F(0)] * n, 0
        for i in order:
            before = values[s - 1] if s else 0
            s |= 1 << i
            x[i] = values[s - 1] - before
        result.add(tuple(x))
    return result


def test_convex_core_vertices_are_the_marginal_vectors():
    g = games.airport(["0.5", 1, "1.25", 3])  # airport savings games are convex
    assert nucleolus.properties(g)["convex"]
    vertices = nucleolus.core_vertices(g)
    assert all(isinstance(x, F) for v in vertices for x in v)
    assert set(map(tuple, vertices)) == marginals(g.values(), 4)


def test_least_core_when_the_core_is_empty():
    lc = nucleolus.least_core(games.majority([1, 1, 1]))
    assert lc.epsilon == F(1, 3) and lc.vertices == [[F(1, 3)] * 3]
    assert nucleolus.core_vertices(games.majority([1, 1, 1])) == []


EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


@pytest.mark.parametrize("name, shows", [
    ("toolbox_families.py", "[Fraction(50, 1), Fraction(75, 1), Fraction(75, 1)]"),
    ("toolbox_core.py", "False (1, 2) 1/2"),
    ("toolbox_majority.py", "SPD        206     3/10       2/7"),
])
def test_guide_examples_run(name, shows):
    run = subprocess.run([sys.executable, str(EXAMPLES / name)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert shows in run.stdout


@pytest.fixture
def pyplot():
    """matplotlib's pyplot off screen; the picture tests skip without matplotlib."""
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    yield plt
    plt.close("all")


def corners(n):
    return plotting._CORNERS[n]


def test_plot_marks_the_points_and_shades_the_exact_core(pyplot):
    values = [1, 0, 4, 0, 3, 2, 6]
    ax = nucleolus.plot(values)
    marked = {line.get_gid(): line.get_xydata()[0] for line in ax.get_lines() if line.get_gid() in plotting._NAMES}
    assert set(marked) == {"nucleolus", "prenucleolus", "shapley", "banzhaf"}
    # The nucleolus (3, 2, 1): weights (x_i - v({i})) / (v(N) - 1) = (2/5, 2/5, 1/5) on the corners.
    w = [F(2, 5), F(2, 5), F(1, 5)]
    expected = [float(sum(wi * F(c[d]) for wi, c in zip(w, corners(3)))) for d in range(2)]
    assert marked["nucleolus"] == pytest.approx(expected, abs=1e-12)
    shapley = nucleolus.solve(values, concept="shapley").fractions
    assert marked["shapley"] == pytest.approx(plotting.imputation_coordinates(values, shapley), abs=1e-12)
    core = next(p for p in ax.patches if p.get_gid() == "core")
    drawn = {tuple(round(c, 9) for c in xy) for xy in core.get_xy()}
    exact = {tuple(round(c, 9) for c in plotting.imputation_coordinates(values, v))
             for v in nucleolus.core_vertices(values)}
    assert drawn == exact and len(exact) == 4
    lines = {line.get_gid() for line in ax.get_lines()} - set(plotting._NAMES)
    assert {"x(12)", "x(13)", "x(23)", "x(3)"} <= lines


def test_plot_of_an_empty_core_shades_the_least_core_and_four_players_draw_in_3d(pyplot):
    ax = nucleolus.plot(games.symmetric([0, 1, 1]), concepts=("shapley",))
    assert any("least core" in t.get_text() and "1/3" in t.get_text() for t in ax.get_legend().get_texts())
    g = games.bankruptcy(300, [100, 200, 300, 400])
    ax = nucleolus.plot(g, concepts=("nucleolus",))
    assert ax.name == "3d"
    point = next(line for line in ax.get_lines() if line.get_gid() == "nucleolus")
    xs, ys, zs = point.get_data_3d()
    assert (xs[0], ys[0], zs[0]) == pytest.approx(plotting.imputation_coordinates(g, nucleolus.solve(g).fractions))
    assert any(c.get_gid() == "core" for c in ax.collections)
    with pytest.raises(ValueError, match="3 or 4 players"):
        nucleolus.plot(games.apex(5))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", head[16:24])


@pytest.mark.skipif(not PROGRAM, reason="NUCLEOLUS_BINARY names the program (CTest sets it)")
def test_program_properties_core_vertices_and_plot(tmp_path, pyplot):
    game = tmp_path / "game.txt"
    game.write_text("6\n1 4 3 0 2 0\n")  # lex order: v(N), v1, v12, v13, v2, v23, v3
    run = lambda *args: subprocess.run([PROGRAM, *args], capture_output=True, text=True,
                                       env={**os.environ, "NUCLEOLUS_PYTHON": sys.executable})
    text = run("--properties", str(game))
    assert text.returncode == 0 and "zero-normalised: no: v({1}) = 1 != 0" in text.stdout
    line = json.loads(run("--json", "--properties", str(game)).stdout)
    assert line["properties"]["balanced"]["holds"] and not line["properties"]["zero-normalised"]["holds"]
    vertices = json.loads(run("--json", "--concept", "core-vertices", str(game)).stdout)
    assert vertices["vertices"] == [[1, 3, 2], [3, 3, 0], [4, 0, 2], [4, 2, 0]]
    assert nucleolus.core_vertices(nucleolus.read(str(game))) == vertices["vertices"]
    assert run("--concept", "core-vertices", str(game)).stdout.startswith("concept: core-vertices\nvertices: 4\n")
    png, svg = tmp_path / "g.png", tmp_path / "g.svg"
    assert run("--plot", str(png), "--plot-size", "320x240", str(game)).returncode == 0
    assert png_size(png) == (320, 240)
    assert run("--plot", str(svg), "--plot-size", "300x200", str(game)).returncode == 0
    root = ET.parse(svg).getroot()
    assert (root.get("width"), root.get("height")) == ("300", "200")
    assert run("--plot", str(tmp_path / "g.gif"), str(game)).returncode == 2
    assert run("--plot", str(png), "--voting", str(tmp_path / "none.txt")).returncode == 1


def test_guide_pictures_are_drawn(tmp_path, pyplot):
    run = subprocess.run([sys.executable, str(EXAMPLES / "toolbox_plot.py"), str(tmp_path)],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert png_size(tmp_path / "toolbox-core3.png") == (640, 640)
    assert png_size(tmp_path / "toolbox-bankruptcy4.png") == (640, 640)

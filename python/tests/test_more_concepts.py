"""The concepts of docs/concepts-more.md from Python: the page's example, the same answers
as the nucleolus program's, the options' checks and the refusals."""
import json
import os
import runpy
import subprocess
from fractions import Fraction

import pytest

import nucleolus

GLOVES = [0, 0, 1, 0, 1, 0, 1]
APEX = (4, [3, 1, 1, 1, 1])


def test_the_guide_example(examples, capsys):
    runpy.run_path(str(examples / "concepts-more" / "python_example.py"))
    assert capsys.readouterr().out == "ok\n"


@pytest.mark.parametrize("concept, extra, args", [
    ("deegan-packel", {}, []),
    ("johnston", {}, []),
    ("coleman-initiate", {}, []),
    ("kernel", {"point": [Fraction(1, 2), "1/8", 0.125, "1/8", "1/8"]}, ["--point", "1/2,1/8,1/8,1/8,1/8"]),
    ("owen", {"partition": [[1, 2], [3, 4, 5]]}, ["--partition", "1,2/3,4,5"]),
    ("myerson", {"edges": [(1, 2), (2, 3), (4, 5)]}, ["--edges", "1-2,2-3,4-5"]),
])
def test_same_answer_as_the_program(tmp_path, concept, extra, args):
    path = tmp_path / "apex.txt"
    path.write_text("4 3 1 1 1 1\n")
    r = nucleolus.solve_voting(*APEX, concept=concept, **extra)
    out = subprocess.run([os.environ["NUCLEOLUS_BINARY"], "--json", "--voting", "--concept", concept,
                          *args, str(path)], capture_output=True, text=True, check=True).stdout
    line = json.loads(out)
    assert [Fraction(str(x)) for x in line["fractions"]] == r.fractions
    if r.counts is not None:
        assert [int(k) for k in line["counts"]] == r.counts
    if r.in_set is not None:
        assert line["in_set"] == r.in_set
        assert Fraction(line["surplus_difference"]) == r.surplus_difference


def test_values_and_fields():
    r = nucleolus.solve(GLOVES, concept="kernel")
    assert r.fractions == [1, 0, 0] and r.in_set and r.surplus_difference == 0
    assert nucleolus.solve(GLOVES, concept="tau").fractions == [1, 0, 0]
    m = nucleolus.solve(GLOVES, concept="myerson", edges=[(1, 2), (1, 3)])
    assert m.fractions == [Fraction(2, 3), Fraction(1, 6), Fraction(1, 6)] and m.method == "value table"
    assert "exact" in repr(m)
    c = nucleolus.solve_voting(*APEX, concept="coleman-prevent")
    assert c.fractions == [Fraction(7, 8)] + [Fraction(1, 8)] * 4 and c.count_total == 16
    mod = nucleolus.solve({(1,): 2, (1, 2): 7, (1, 3): 8, (2,): 1, (2, 3): 5, (1, 2, 3): 12},
                          concept="modiclus")
    assert mod.fractions == [5, 4, 3] and mod.certified


@pytest.mark.parametrize("kwargs, error", [
    ({"concept": "owen"}, RuntimeError),                                  # no partition
    ({"concept": "owen", "partition": [[1], [2]]}, ValueError),          # player 3 left out
    ({"concept": "owen", "partition": [[1, 0], [2, 3]]}, ValueError),    # no player 0
    ({"concept": "myerson", "edges": [(1, 2, 3)]}, ValueError),
    ({"concept": "myerson", "edges": [(1, 4)]}, ValueError),
    ({"concept": "tau", "edges": [(1, 2)]}, RuntimeError),               # edges for another concept
    ({"concept": "prekernel", "point": [1, 0]}, ValueError),             # two numbers, three players
    ({"concept": "prekernel", "point": ["x", 0, 0]}, RuntimeError),
    ({"concept": "johnston"}, ValueError),                               # not a voting game
    ({"concept": "gately"}, ValueError),                                 # sum of M_i - v({i}) is 0
])
def test_refusals(kwargs, error):
    with pytest.raises(error):
        nucleolus.solve([0, 0, 1, 0, 1, 1, 1] if kwargs["concept"] == "gately" else GLOVES, **kwargs)

"""concept=: each solution concept against values known by hand or computed here from its
definition, the same answer as the nucleolus program's --concept, and the refusals."""
import itertools
import json
import os
import random
import subprocess
from fractions import Fraction
from math import factorial

import numpy as np
import pytest

import nucleolus

# Player 1 holds the left glove, players 2 and 3 a right one: v = 1 for a pair.
GLOVES = [0, 0, 1, 0, 1, 0, 1]
# v1, v2, v12, v3, v13, v23, v123 with the core's centre at (3, 2, 1).
PAIRS = [0, 0, 4, 0, 3, 2, 6]


def F(*xs):
    return [Fraction(x) for x in xs]


def shapley_by_permutations(n, v):
    phi = [Fraction(0)] * n
    for order in itertools.permutations(range(n)):
        mask = 0
        for i in order:
            phi[i] += Fraction(v(mask | 1 << i) - v(mask))
            mask |= 1 << i
    return [x / factorial(n) for x in phi]


def banzhaf_by_coalitions(n, v):
    return [sum(Fraction(v(s | 1 << i) - v(s)) for s in range(1 << n) if not s >> i & 1)
            / 2 ** (n - 1) for i in range(n)]


def voting_rule(quota, weights):
    n = len(weights)

    def v(s):
        if s == (1 << n) - 1:
            return 1
        return int(sum(w for i, w in enumerate(weights) if s >> i & 1) >= quota)
    return v


@pytest.mark.parametrize("concept, point", [
    ("nucleolus", F(1, 0, 0)),
    ("prenucleolus", F(1, 0, 0)),
    ("per-capita", F(1, 0, 0)),
    ("least-core", F(1, 0, 0)),
    ("shapley", F("2/3", "1/6", "1/6")),
    ("banzhaf", F("3/4", "1/4", "1/4")),
])
def test_glove_game(concept, point):
    r = nucleolus.solve(GLOVES, concept=concept)
    assert r.concept == concept and r.certified, r.reason
    assert r.fractions == point
    assert list(r.payoffs) == [float(x) for x in point]
    if concept == "least-core":
        assert r.epsilon == 0 and r.epsilon_float == 0.0 and r.core_empty is False
    else:
        assert r.epsilon is None and r.core_empty is None
    assert r.swings is None  # a general game has no swings


def test_least_core():
    # Nonempty core: the pairs' constraints add up to epsilon >= -1, reached at (3, 2, 1).
    r = nucleolus.solve(PAIRS, concept="least-core")
    assert (r.epsilon, r.core_empty, r.fractions) == (Fraction(-1), False, F(3, 2, 1))
    assert r.epsilon_float == -1.0 and "epsilon=-1" in repr(r)
    # Majority of three: empty core, epsilon 1/3 at the centre; no imputation is needed.
    r = nucleolus.solve_voting(2, [1, 1, 1], concept="least-core")
    assert (r.epsilon, r.core_empty, r.fractions) == (Fraction(1, 3), True, F("1/3", "1/3", "1/3"))
    assert nucleolus.solve([1, 1, 1], concept="least-core").epsilon == Fraction(1, 2)
    # Unchecked: the LP's level, unproven, and no Fraction.
    r = nucleolus.solve_voting(2, [1, 1, 1], concept="least-core", certify=False)
    assert r.epsilon is None and abs(r.epsilon_float - 1 / 3) < 1e-9 and r.core_empty is True
    # One player: no proper coalition, no epsilon.
    r = nucleolus.solve([5], concept="least-core")
    assert r.epsilon is None and r.epsilon_float is None and r.core_empty is False


def test_power_values_against_their_definitions():
    rng = random.Random(7)
    for n in (2, 3, 4, 5):
        table = [Fraction(rng.randint(-50, 50), rng.choice([1, 3, 7, 10])) for _ in range((1 << n) - 1)]

        def v(s, table=table):
            return table[s - 1] if s else 0
        values = [str(x) for x in table]
        assert nucleolus.solve(values, concept="shapley").fractions == shapley_by_permutations(n, v)
        assert nucleolus.solve(values, concept="banzhaf").fractions == banzhaf_by_coalitions(n, v)


@pytest.mark.parametrize("quota, weights", [
    (6, [4, 3, 2, 2]),
    (12, [5, 4, 3, 3, 2, 2, 1]),
    ("0.6", ["0.3", "0.25", "0.2", "0.15", "0.1"]),
    (9, [2, 3, 1]),  # the weights miss the quota: only v(N) = 1 wins
])
def test_voting_swings_and_indices_by_listing(quota, weights):
    exact = [Fraction(w) for w in weights]
    v = voting_rule(Fraction(quota), exact)
    n = len(weights)
    swings = [sum(1 for s in range(1 << n) if not s >> i & 1 and v(s) == 0 and v(s | 1 << i) == 1)
              for i in range(n)]
    for concept, expected in (("shapley", shapley_by_permutations(n, v)),
                              ("banzhaf", banzhaf_by_coalitions(n, v))):
        r = nucleolus.solve_voting(quota, weights, concept=concept)
        assert r.certified and r.fractions == expected
        assert r.swings == swings
        assert r.normalised_banzhaf_fractions == [Fraction(k, sum(swings)) for k in swings]
        assert list(r.normalised_banzhaf) == [float(Fraction(k, sum(swings))) for k in swings]
        assert r.method in ("weight table", "coalition listing")
        assert r.levels.size == 0 and r.lps == 0


def test_power_values_of_many_voting_players():
    rng = np.random.default_rng(3)
    weights = [int(w) for w in rng.integers(1, 100, 200)]
    r = nucleolus.solve_voting(sum(weights) // 2 + 1, weights, concept="banzhaf")
    assert r.method == "weight table" and len(r.swings) == 200
    assert sum(r.normalised_banzhaf_fractions) == 1
    # Equal weights, equal swings.
    heavy = [i for i, w in enumerate(weights) if w == weights[0]]
    assert len({r.swings[i] for i in heavy}) == 1


def test_prenucleolus_flag_and_concept():
    values = [6, -2, 6, -3, 4, 1, 5]
    pre = F(5, 1, -1)
    assert nucleolus.solve(values, prenucleolus=True).fractions == pre
    assert nucleolus.solve(values, concept="prenucleolus").fractions == pre
    r = nucleolus.solve(values, prenucleolus=True, concept="prenucleolus")
    assert r.fractions == pre and r.concept == "prenucleolus"
    assert nucleolus.solve(values).concept == "nucleolus"


@pytest.mark.parametrize("call, message", [
    (lambda: nucleolus.solve(GLOVES, concept="bargaining-set"), "concept must be one of"),
    (lambda: nucleolus.solve(GLOVES, prenucleolus=True, concept="shapley"),
     "prenucleolus=True is the concept 'prenucleolus', not 'shapley'"),
    (lambda: nucleolus.solve(GLOVES, prenucleolus=True, concept="nucleolus"), "not 'nucleolus'"),
    (lambda: nucleolus.solve_voting(2, [1, 1], prenucleolus=True, concept="least-core"),
     "not 'least-core'"),
    (lambda: nucleolus.solve([1, 1, 1], concept="per-capita"), "no imputation"),
    (lambda: nucleolus.solve_voting(15, [1] * 29, concept="per-capita"),
     "29 players are too many for a table of every coalition's value"),
    (lambda: nucleolus.solve_voting("15.5", ["1.000000000000000000001"] * 39 + ["2.000000000000000000003"],
                                    concept="shapley"),
     "players are too many to list every coalition"),
])
def test_refusals(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert message in str(error.value)


def test_per_capita_is_certified_where_floats_tie():
    # The LP holds player 1 at its bound where the exact optimum lies 1e-16 above it.
    values = ["0.1", "0.2", "0.7000000000000001", "0.3", "0.5", "0.6", "1.0000000000000003"]
    r = nucleolus.solve(values, concept="per-capita")
    assert r.certified, r.reason
    assert sum(r.fractions) == Fraction(values[-1])


PROGRAM = os.environ.get("NUCLEOLUS_BINARY")


@pytest.mark.skipif(not PROGRAM, reason="NUCLEOLUS_BINARY names the program (CTest sets it)")
# The first six; those of docs/concepts-more.md are in test_more_concepts.py.
@pytest.mark.parametrize("concept", nucleolus.CONCEPTS[:6])
@pytest.mark.parametrize("text, voting", [
    ("0.1 0.2 0.7000000000000001 0.3 0.5 0.6 1.0000000000000003", False),
    ("1 0 0.5 0 3 2 4 0 1 2 3 1 4 2 7", False),
    ("12 5 4 3 3 2 2 1", True),
])
def test_the_same_answer_as_the_program(concept, text, voting):
    args = [PROGRAM, "--json", "--concept", concept] + (["--voting"] if voting else ["--order", "binary"])
    out = subprocess.run(args + ["-"], input=text, capture_output=True, text=True, check=True).stdout
    line = json.loads(out)
    numbers = text.split()
    r = (nucleolus.solve_voting(numbers[0], numbers[1:], concept=concept) if voting
         else nucleolus.solve(numbers, concept=concept))
    assert r.fractions == [Fraction(str(x)) for x in line["fractions"]]
    assert list(r.payoffs) == line["payoffs"]
    if concept == "least-core":
        assert r.epsilon == Fraction(line["epsilon_exact"]) and r.core_empty == line["core_empty"]
    if "swings" in line:
        assert r.swings == [int(k) for k in line["swings"]]

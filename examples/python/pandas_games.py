"""Games and results as pandas objects (needs python3-pandas)."""
import sys

import nucleolus

try:
    import pandas as pd
except ImportError:
    print("this example needs pandas (python3-pandas)")
    sys.exit(77)

# A Series indexed by coalitions is read by its labels, whatever their order: here
# "1,2" strings as in the JSON game files.
values = pd.Series({"1,2,3": 120, "2,3": 90, "1,3": 80, "1,2": 60})
r = nucleolus.solve(values)
print(r)

# A column of a DataFrame indexed by coalitions works the same way.
table = pd.DataFrame({"profit": [60, 80, 90, 120]},
                     index=[frozenset({1, 2}), frozenset({1, 3}), frozenset({2, 3}),
                            frozenset({1, 2, 3})])
assert nucleolus.solve(table["profit"]) == r

# A Series with the default RangeIndex is the values in bit order.
assert nucleolus.solve(pd.Series([0, 0, 60, 0, 80, 90, 120])) == r

# Weights by name, and the answer as a DataFrame: one row per player.
weights = pd.Series({"A": 4, "B": 3, "C": 2, "D": 2})
frame = nucleolus.solve_voting(6, weights).to_pandas()
print(frame)
print(frame["payoff"].sum())

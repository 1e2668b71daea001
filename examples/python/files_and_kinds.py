"""Game files, and what the answer says it read."""
import pathlib
import tempfile

import numpy as np

import nucleolus

folder = pathlib.Path(tempfile.mkdtemp())
(folder / "council.txt").write_text("6 4 3 2 2\n")          # quota, then the weights
(folder / "three.json").write_text('{"players": 3, "values": {"1,2": 60, "1,3": 80, '
                                   '"2,3": 90, "1,2,3": 120}}')
np.save(folder / "three.npy", np.array([0, 0, 60, 0, 80, 90, 120], dtype=np.int64))

print(nucleolus.solve_file(folder / "council.txt", voting=True))
print(nucleolus.solve_file(folder / "three.json").game)
game = nucleolus.read(folder / "three.npy")
print(game, nucleolus.solve(game).fractions)

# Five numbers are no general game (that needs 2^n - 1): the message says what they would be.
try:
    nucleolus.read(folder / "council.txt")
except ValueError as e:
    print(e)

# Seven numbers read as either kind; the result's game field says which it was.
(folder / "seven.txt").write_text("3 1 1 1 1 1 1\n")
print(nucleolus.solve_file(folder / "seven.txt").game)
print(nucleolus.solve_file(folder / "seven.txt", voting=True).game)

# A .npy file of 2^n - 1 values loads as a NumPy array; float64 and int64 arrays are read
# without a copy.
print(nucleolus.solve(np.load(folder / "three.npy")).to_dict())

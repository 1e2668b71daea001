"""The two pictures of docs/toolbox.md: a 3-player core with its bounding coalition lines,
and a 4-player bankruptcy game's core in the imputation tetrahedron.

    python3 examples/toolbox_plot.py [DIRECTORY]     (default: docs/img)
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")

import nucleolus
from nucleolus import games

out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1] / "docs" / "img")
out.mkdir(parents=True, exist_ok=True)

game = {(1,): 1, (1, 2): 4, (1, 3): 3, (2, 3): 2, (1, 2, 3): 6}
ax = nucleolus.plot(game, title="v(1) = 1, v(12) = 4, v(13) = 3, v(23) = 2, v(N) = 6")
ax.figure.savefig(out / "toolbox-core3.png", dpi=100)

ax = nucleolus.plot(games.bankruptcy(300, [100, 200, 300, 400]),
                    title="bankruptcy: estate 300, claims 100, 200, 300, 400")
ax.figure.savefig(out / "toolbox-bankruptcy4.png", dpi=100)
print("wrote", out / "toolbox-core3.png", "and", out / "toolbox-bankruptcy4.png")

#!/usr/bin/env bash
# Literal against sound tolerances of dunmerel on the whole published benchmark and on
# generated games, in-process. The 200 published 15-player games run one at a time for
# clean times; their per-game table goes to tolerance_table_n15.txt beside this script.
# Last, generated games with many ties and 12 to 15 players against the exact reference
# (nucleolus_reference_cli of the test suite), when it is built.
#
# Usage: bench/dunmerel/compare_tolerances.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
data="$here/../../../shared/data/bnf"
compare="$build/dunmerel_tolerance_compare"

echo "== published, 15 players (one at a time) =="
"$compare" published "$data" "$here/tolerance_table_n15.txt" -j1 'n15j'
echo
echo "== published, the rest: 5, 7, 10 and 20 players, voting-game files =="
"$compare" published "$data" "" -j8 'n(5|7|10|20)j|wvg'
echo
echo "== generated: 900 games, 3 to 12 players =="
"$compare" generated 900 -j8
echo
echo "== generated type-4 style games, 12 to 15 players, against the exact reference =="
reference="$build/nucleolus_reference_cli"
if [ -x "$reference" ]; then
  dir="$(mktemp -d)"
  trap 'rm -rf "$dir"' EXIT
  "$compare" write-degenerate "$dir" 25
  ls "$dir/games" | xargs -P 8 -I{} sh -c "'$reference' general '$dir/games/{}' | cut -d' ' -f2 > '$dir/expected/{}'"
  "$compare" published "$dir" "" -j8
else
  echo "(no $reference: configure with tests to build it)"
fi

#!/bin/sh
# The larger stress runs of both solver variants: families of up to 22 players, games of
# up to 10 players judged by the exact nucleolus, games of 11 to 20 players by dunmerel.
#   bench/karvos/run_variant_stress.sh <build dir> [scale]
set -eu
build=${1:?build directory}
scale=${2:-1}
exec "$build/karvos_variant_stress" 10 "$scale" "$build/dunmerel"

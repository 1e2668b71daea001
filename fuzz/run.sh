#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from the committed corpus; new inputs go to a
# scratch directory, so the checkout stays as it is. Exit status non-zero on a finding,
# whose input is printed.
# Usage: fuzz/run.sh <build directory> <seconds per target>
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in game_file read_game nucleolus_reader file_list; do
  mkdir -p "$scratch/$target"
  echo "fuzz_$target: ${seconds} s"
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$scratch/$target-" "$scratch/$target" "$here/corpus/$target" \
       2> "$scratch/$target.log"; then
    status=1
    tail -n 40 "$scratch/$target.log"
    for finding in "$scratch/$target"-*; do
      [ -e "$finding" ] || continue
      echo "finding ${finding#"$scratch/"}:"
      od -c "$finding" | head -n 20
    done
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$scratch/$target.log" || true
done
exit $status

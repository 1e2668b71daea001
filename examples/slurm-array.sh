#!/bin/bash
# The nucleolus of every game in a file list on a Slurm cluster: each task of the array
# solves its share of the list on the cores it was given and writes one JSON line per game.
#
#   find games -name '*.json' > games.txt
#   sbatch --array=0-9 examples/slurm-array.sh games.txt
#   cat nucleolus-*.jsonl > all.jsonl       # afterwards; each line names its file
#
#SBATCH --job-name=nucleolus
#SBATCH --cpus-per-task=8
#SBATCH --output=nucleolus-%A_%a.log
set -euo pipefail
list=${1:?usage: sbatch --array=0-K slurm-array.sh FILE_LIST}
program=${NUCLEOLUS:-nucleolus}
tasks=${SLURM_ARRAY_TASK_COUNT:-1}
task=$(( ${SLURM_ARRAY_TASK_ID:-0} - ${SLURM_ARRAY_TASK_MIN:-0} ))
# Lines task+1, task+1+tasks, ... of the list: the shares are even whatever the order.
awk -v n="$tasks" -v k="$task" '(NR - 1) % n == k' "$list" |
  "$program" --json --quiet --jobs "${SLURM_CPUS_PER_TASK:-1}" --files-from - \
  > "${OUT_DIR:-.}/nucleolus-$task.jsonl"

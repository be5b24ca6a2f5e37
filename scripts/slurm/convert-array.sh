#!/usr/bin/env bash
# Converts the RAW files of a list on a Slurm cluster: one array task per shard, each running
# `dravik-cli convert --shard K/N --files-from LIST` into the same output folder. Together the
# tasks write exactly the files one `dravik-cli convert` of the whole list writes.
#
#   convert-array.sh --shards N --list LIST --out DIR [--cli PATH] [--logs DIR] [--wait]
#                    [sbatch options...] -- CONVERT OPTIONS...
#
#   --shards N    array tasks (shards), 1 or more
#   --list LIST   the files to convert, one path a line, readable on every node
#   --out DIR     the output folder shared by every task (made if missing)
#   --cli PATH    dravik-cli as the nodes reach it (default: dravik-cli found on PATH here)
#   --logs DIR    where each task writes its log, TASKJOB_SHARD.log (default: the current folder)
#   --wait        return when every task has ended, with the highest exit status of the tasks
# Any other option before -- goes to sbatch as it is (--partition=..., --mem=8G,
# --cpus-per-task=4, --time=...). A task takes its memory from the allocation when Slurm sets one
# (SLURM_MEM_PER_NODE); its workers fit into that.
set -euo pipefail

usage() { sed -n '2,/^set -e/p' "$0" | sed -e '/^set -e/d' -e 's/^# \{0,1\}//' >&2; exit 2; }
shards= list= out= cli= logs=$PWD wait=()
sbatch_options=()
while [ $# -gt 0 ]; do
  case $1 in
    --shards) shards=${2:-}; shift 2 ;;
    --list) list=${2:-}; shift 2 ;;
    --out) out=${2:-}; shift 2 ;;
    --cli) cli=${2:-}; shift 2 ;;
    --logs) logs=${2:-}; shift 2 ;;
    --wait) wait=(--wait); shift ;;
    --help | -h) usage ;;
    --) shift; break ;;
    *) sbatch_options+=("$1"); shift ;;
  esac
done
[[ $shards =~ ^[1-9][0-9]*$ ]] || { echo "convert-array: --shards needs a number from 1 up" >&2; usage; }
[ -n "$list" ] && [ -f "$list" ] || { echo "convert-array: --list needs a list file" >&2; usage; }
[ -n "$out" ] || { echo "convert-array: --out needs a folder" >&2; usage; }
[ $# -gt 0 ] || { echo "convert-array: give the convert options after --" >&2; usage; }
command -v sbatch >/dev/null || { echo "convert-array: sbatch is not installed here" >&2; exit 2; }
if [ -z "$cli" ]; then
  cli=$(command -v dravik-cli) || { echo "convert-array: dravik-cli is not on PATH; give --cli" >&2; exit 2; }
fi
# The nodes see the same paths: make them absolute here.
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
list=$(abs "$list") out=$(abs "$out") logs=$(abs "$logs")
case $cli in */*) cli=$(abs "$cli") ;; esac
mkdir -p "$out" "$logs"

# The task script, with every argument quoted into it: sbatch keeps a copy of it.
script=$(mktemp "${TMPDIR:-/tmp}/dravik-convert-array.XXXXXX")
trap 'rm -f "$script"' EXIT
{
  echo '#!/usr/bin/env bash'
  echo 'memory=()'
  echo '[ -n "${SLURM_MEM_PER_NODE:-}" ] && memory=(--memory "$SLURM_MEM_PER_NODE")'
  printf 'exec %q convert --shard "$SLURM_ARRAY_TASK_ID/%d" --files-from %q --out %q "${memory[@]}"' \
    "$cli" "$shards" "$list" "$out"
  printf ' %q' "$@"
  echo
} >"$script"
sbatch --array="0-$((shards - 1))" --job-name=dravik-convert --output="$logs/%A_%a.log" \
  "${wait[@]}" "${sbatch_options[@]}" "$script"

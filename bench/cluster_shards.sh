#!/usr/bin/env bash
# The scheduler's cost on one node: the Slurm recipe with 4 shards on a private single-node
# cluster (tests/cluster/slurm-fixture.sh) against one `dravik-cli convert --jobs 2` of the same
# 40 files (copies of the samples), both timed in this run; the outputs must be the same files.
# The cluster's start and stop are not timed: a cluster is there before an archive comes.
# Wall time and the processor time of every convert process are both compared: on a busy machine
# whose kernel shares the processor out per session (autogroup), each array task, a session of
# its own, gets a share of its own and the wall-time ratio flatters the cluster.
#   bash bench/cluster_shards.sh [path/to/dravik-cli] [samples folder] [repeats]
# Runs as root (the private cluster's daemons); needs slurm-wlm and munge.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
CLI=$(readlink -f "${1:-build/ci/bin/dravik-cli}")
SAMPLES=${2:-${DRAVIK_SAMPLES_DIR:-$here/../../shared/samples/raw}}
REPEATS=${3:-2}
FILES=40
WORK=$(mktemp -d)
cluster=$WORK/cluster
trap 'bash "$here/../tests/cluster/slurm-fixture.sh" stop "$cluster"; rm -rf "$WORK"' EXIT
die() { echo "cluster_shards: $*" >&2; exit 1; }

mkdir -p "$WORK/in"
mapfile -t samples < <(ls "$SAMPLES"/* | grep -v '\.md$')
[ ${#samples[@]} -gt 0 ] || die "no samples in $SAMPLES"
for i in $(seq 1 $FILES); do
  f=${samples[$(((i - 1) % ${#samples[@]}))]}
  ext=${f##*.}; base=$(basename "$f" ".$ext")
  cp "$f" "$WORK/in/${base}_$i.$ext"
done
ls "$WORK"/in/* >"$WORK/list"
# The converter as the tasks run it, adding its processor seconds to a file.
cat >"$WORK/timed-cli" <<WRAP
#!/usr/bin/env bash
exec /usr/bin/time -a -o "$WORK/cpu" -f '%U %S' "$CLI" "\$@"
WRAP
chmod +x "$WORK/timed-cli"
cpu_seconds() { awk '/^[0-9.]+ [0-9.]+$/ { s += $1 + $2 } END { printf "%.2f", s }' "$WORK/cpu"; }

bash "$here/../tests/cluster/slurm-fixture.sh" start "$cluster" >/dev/null 2>"$WORK/fixture.err" ||
  die "no private cluster: $(tail -n 1 "$WORK/fixture.err")"
source "$cluster/env"
echo "files: $FILES copies of $(basename "$SAMPLES")/*, JPEG, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
jpegs() { find "$1" -name '*.jpg' -size +0 | wc -l; }
best_one= best_cluster= best_cpu=
for r in $(seq 1 "$REPEATS"); do
  rm -rf "$WORK/one" "$WORK/shared" "$WORK/logs" "$WORK/cpu"
  t0=$(now)
  "$WORK/timed-cli" convert --auto --format jpg --jobs 2 --files-from "$WORK/list" --out "$WORK/one" 2>"$WORK/one.log" ||
    die "convert --jobs 2 failed: $(tail -n 1 "$WORK/one.log")"
  t1=$(now)
  cpu_one=$(cpu_seconds); rm -f "$WORK/cpu"
  bash "$here/../scripts/slurm/convert-array.sh" --shards 4 --list "$WORK/list" --out "$WORK/shared" \
    --logs "$WORK/logs" --cli "$WORK/timed-cli" --wait -- --auto --format jpg >"$WORK/submit.log" 2>&1 ||
    die "the array job failed: $(cat "$WORK/submit.log")"
  t2=$(now)
  [ "$(jpegs "$WORK/one")" -eq $FILES ] || die "$(jpegs "$WORK/one") of $FILES files from one run"
  diff -r "$WORK/one" "$WORK/shared" >/dev/null || die "the shards wrote other files than one run"
  cpu_cluster=$(cpu_seconds)
  one=$(calc "$t1 - $t0") cl=$(calc "$t2 - $t1")
  cpu_ratio=$(calc "$cpu_cluster / $cpu_one")
  printf "repeat %d: convert --jobs 2 %.2f s (cpu %.2f s), 4 shards on the cluster %.2f s (cpu %.2f s): wall ratio %.3f, cpu ratio %.3f (load %s)\n" \
    "$r" "$one" "$cpu_one" "$cl" "$cpu_cluster" "$(calc "$cl / $one")" "$cpu_ratio" "$(cut -d' ' -f1 /proc/loadavg)"
  [ -z "$best_one" ] || [ "$(calc "$one < $best_one")" = 1 ] && best_one=$one
  [ -z "$best_cluster" ] || [ "$(calc "$cl < $best_cluster")" = 1 ] && best_cluster=$cl
  [ -z "$best_cpu" ] || [ "$(calc "$cpu_ratio < $best_cpu")" = 1 ] && best_cpu=$cpu_ratio
done
grep -h '^Converting' "$WORK"/logs/*.log | sed 's/^/  /'
printf "best of %d: convert --jobs 2 %.2f s, 4 shards %.2f s: wall ratio cluster/one run %.3f, processor time ratio %.3f (target <= 1.15)\n" \
  "$REPEATS" "$best_one" "$best_cluster" "$(calc "$best_cluster / $best_one")" "$best_cpu"

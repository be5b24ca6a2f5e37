#!/usr/bin/env bash
# Workers sized to memory: `dravik-cli convert` of 24-megapixel photographs with --jobs left to
# the default, inside a memory control group of a given limit; the workers it chose and its peak
# (max RSS) against the limit. A reference in the same run: --jobs 2 given explicitly, no limit.
# Where no control group can be made (not root, no writable cgroup file system) the limit is
# given as --memory instead and the peak is compared with it the same way.
#   bash bench/convert_memory_limit.sh [path/to/dravik-cli] [limits in MB...]
# Needs GNU time (/usr/bin/time) and bin/MakeBenchDng beside the CLI.
set -eu
CLI=$(readlink -f "${1:-build/ci/bin/dravik-cli}")
shift || true
LIMITS=("$@")
[ ${#LIMITS[@]} -gt 0 ] || LIMITS=(400 1000)
MAKE=$(dirname "$CLI")/MakeBenchDng
[ -x "$MAKE" ] || { echo "missing $MAKE (build the MakeBenchDng target)" >&2; exit 2; }
WORK=$(mktemp -d)
group=
cleanup() { [ -n "$group" ] && rmdir "$group" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
die() { echo "convert_memory_limit: $*" >&2; exit 1; }

mkdir -p "$WORK/in"
"$MAKE" 6000 4000 "$WORK/in/shot1.dng" >/dev/null
for i in 2 3 4; do cp "$WORK/in/shot1.dng" "$WORK/in/shot$i.dng"; done
n=4

# A memory control group of LIMIT MB for one command: cgroup v2 or v1; false when none can be made.
v2=/sys/fs/cgroup v1=/sys/fs/cgroup/memory
make_group() {
  local mb=$1 bytes=$(($1 * 1024 * 1024))
  if [ -f "$v2/cgroup.controllers" ] && grep -qw memory "$v2/cgroup.controllers"; then
    group=$v2/dravik-bench-$$
    mkdir "$group" 2>/dev/null && echo "$bytes" >"$group/memory.max" 2>/dev/null && echo 0 >"$group/memory.swap.max" 2>/dev/null
  elif [ -d "$v1" ]; then
    group=$v1/dravik-bench-$$
    mkdir "$group" 2>/dev/null && echo "$bytes" >"$group/memory.limit_in_bytes" 2>/dev/null
  else
    false
  fi || { group=; return 1; }
}
# run_in_group OUT ARGS...: the converter inside the group; prints its max RSS in MB.
run_limited() {
  local out=$1; shift
  rm -rf "$WORK/$out"
  bash -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' _ "$group" \
    /usr/bin/time -f "%M" -o "$WORK/rss" "$CLI" convert --auto --format jpg --out "$WORK/$out" "$@" "$WORK"/in/*.dng \
    2>"$WORK/$out.log" || die "convert $* failed: $(tail -n 2 "$WORK/$out.log")"
  [ "$(find "$WORK/$out" -name '*.jpg' -size +0 | wc -l)" -eq $n ] || die "not every file written by convert $*"
  echo $(($(tail -n 1 "$WORK/rss") / 1024))
}
run_free() {
  local out=$1; shift
  rm -rf "$WORK/$out"
  /usr/bin/time -f "%M" -o "$WORK/rss" "$CLI" convert --auto --format jpg --out "$WORK/$out" "$@" "$WORK"/in/*.dng \
    2>"$WORK/$out.log" || die "convert $* failed: $(tail -n 2 "$WORK/$out.log")"
  echo $(($(tail -n 1 "$WORK/rss") / 1024))
}
oom_kills() { # the group's out-of-memory kills, as far as it tells
  if [ -f "$group/memory.events" ]; then awk '$1 == "oom_kill" { print $2 }' "$group/memory.events"
  elif [ -f "$group/memory.oom_control" ]; then awk '$1 == "oom_kill" { print $2 } END { if (!NR) print "?" }' "$group/memory.oom_control"
  else echo "?"; fi
}

echo "$n photographs of 6000x4000, JPEG, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
ref=$(run_free ref --jobs 2)
echo "reference: --jobs 2, no limit: peak $ref MB"
printf "%-10s %-16s %8s %10s %12s %s\n" limit how workers "peak MB" "peak/limit" "oom kills"
for mb in "${LIMITS[@]}"; do
  if make_group "$mb"; then
    how=cgroup
    peak=$(run_limited "l$mb")
    kills=$(oom_kills)
    rmdir "$group" 2>/dev/null || true
    group=
  else
    how="--memory $mb"
    peak=$(run_free "l$mb" --memory "$mb")
    kills=-
  fi
  workers=$(sed -n 's/^Converting .* with \([0-9]*\) jobs\{0,1\};.*/\1/p' "$WORK/l$mb.log")
  diff -r "$WORK/ref" "$WORK/l$mb" >/dev/null || die "the limited run wrote other files than the reference"
  printf "%-10s %-16s %8s %10s %12.2f %s\n" "$mb MB" "$how" "$workers" "$peak" "$(awk "BEGIN { print $peak / $mb }")" "$kills"
  [ "$peak" -le "$mb" ] || echo "  over the limit: the run took $peak MB of $mb MB"
done
echo "(the peak includes the program itself, about 24 MB; each 24 MP development measured about 310 MB above it)"

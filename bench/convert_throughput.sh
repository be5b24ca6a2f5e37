#!/usr/bin/env bash
# Files per minute of `dravik-cli convert` with 1 and 2 jobs against dcraw_emu + cjpeg on the
# same files in the same run, and the converter's peak memory for 1 and for 20 files.
#   bash bench/convert_throughput.sh [path/to/dravik-cli] [samples folder] [repeats]
# Needs dcraw_emu (libraw-bin), cjpeg (libjpeg-turbo-progs) and GNU time (/usr/bin/time).
set -eu
CLI=${1:-build/dev/bin/dravik-cli}
SAMPLES=${2:-${DRAVIK_SAMPLES_DIR:-$(dirname "$0")/../../shared/samples/raw}}
REPEATS=${3:-3}
for tool in dcraw_emu cjpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
WORK=$(mktemp -d); trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/in"
n=0
for r in $(seq 1 "$REPEATS"); do
  for f in "$SAMPLES"/*; do
    case "$f" in *.md | *.dat) continue ;; esac
    ext=${f##*.}; base=$(basename "$f" ".$ext")
    ln -s "$(readlink -f "$f")" "$WORK/in/${base}_$r.$ext"; n=$((n + 1))
  done
done
echo "files: $n ($REPEATS x the samples in $SAMPLES), JPEG quality 90, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"

# A run that fails would be timed as if it had done the work: the benchmark stops instead.
die() { echo "convert_throughput: $*" >&2; exit 1; }
seconds() { # seconds COMMAND... : wall time of the command; fails when the command fails
  local t0 t1; t0=$(date +%s.%N)
  "$@" >/dev/null 2>"$WORK/stderr" || { echo "failed ($(head -c 300 "$WORK/stderr")): $*" >&2; return 1; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
# count_outputs FOLDER: stops the benchmark unless FOLDER holds one non-empty JPEG per input.
count_outputs() {
  local got; got=$(find "$1" -name '*.jpg' -size +0 | wc -l)
  [ "$got" -eq "$n" ] || die "$got of $n JPEG files in $1"
}
calc() { awk "BEGIN { print $1 }"; }
# dcraw_emu + cjpeg for one file, developed as convert --auto develops: automatic white balance
# with the manual multipliers at rest, gamma 2.222 / 4.5 (tests/e2e/develop_matches_dcraw_emu.sh).
ref_one() {
  local out=$2/$(basename "$1").jpg
  set -o pipefail
  dcraw_emu -a -r 2 1 2 1 -g 2.222 4.5 -Z - "$1" 2>/dev/null | cjpeg -quality 90 -outfile "$out"
}
export -f ref_one

declare -A T
for jobs in 1 2; do
  rm -rf "$WORK/out"; mkdir -p "$WORK/out"
  T[dravik$jobs]=$(seconds "$CLI" convert --auto --format jpg --quality 90 --no-exif --jobs $jobs --out "$WORK/out" "$WORK"/in/*)
  count_outputs "$WORK/out"
  rm -rf "$WORK/ref"; mkdir -p "$WORK/ref"
  T[ref$jobs]=$(seconds bash -c "ls '$WORK'/in/* | xargs -P $jobs -I{} bash -c 'ref_one \"\$1\" \"$WORK/ref\"' _ {}")
  count_outputs "$WORK/ref"
done
printf "%-28s %10s %14s\n" "" "seconds" "files/minute"
for k in dravik1 ref1 dravik2 ref2; do
  case $k in dravik*) label="dravik-cli --jobs ${k#dravik}" ;; *) label="dcraw_emu+cjpeg x${k#ref}" ;; esac
  printf "%-28s %10.2f %14.1f\n" "$label" "${T[$k]}" "$(calc "60 * $n / ${T[$k]}")"
done
printf "ratio dravik/reference: 1 job %.2f, 2 jobs %.2f (files per minute, higher is better)\n" \
  "$(calc "${T[ref1]} / ${T[dravik1]}")" "$(calc "${T[ref2]} / ${T[dravik2]}")"

# Peak memory (max RSS): one developed image per worker, whatever the number of files.
BIG=$(ls -S "$SAMPLES"/* | grep -v '\.md$\|\.dat$' | head -1)
mkdir -p "$WORK/mem"
for i in $(seq -w 1 20); do ln -s "$(readlink -f "$BIG")" "$WORK/mem/shot$i.${BIG##*.}"; done
rss() { # rss JOBS FILES... : max RSS in MiB; fails unless every file was converted
  local jobs=$1; shift; rm -rf "$WORK/memout"
  /usr/bin/time -f "%M" -o "$WORK/rss" "$CLI" convert --auto --format jpg --jobs "$jobs" --out "$WORK/memout" "$@" >/dev/null 2>&1 ||
    { echo "convert --jobs $jobs of $# files failed" >&2; return 1; }
  local got; got=$(find "$WORK/memout" -name '*.jpg' -size +0 | wc -l)
  [ "$got" -eq $# ] || { echo "$got of $# JPEG files written" >&2; return 1; }
  echo "$(( $(tail -1 "$WORK/rss") / 1024 ))"
}
one=$(rss 1 "$WORK/mem/shot01."*)
twenty1=$(rss 1 "$WORK"/mem/*)
twenty2=$(rss 2 "$WORK"/mem/*)
echo "peak memory, $(basename "$BIG"): 1 file $one MiB; 20 files --jobs 1 $twenty1 MiB; 20 files --jobs 2 $twenty2 MiB"

#!/usr/bin/env bash
# Batch conversion to JPEG against LibRaw's dcraw_emu piped into cjpeg, on the same file with the
# same white balance, everything written to memory-backed storage (/dev/shm):
#   ours:   dravik-cli convert --auto --format jpg --quality 90 --no-exif --jobs 1 --out DIR IN
#   theirs: dcraw_emu -a -Z - IN | cjpeg -quality 90 > OUT.jpg
# (-a: LibRaw's automatic white balance, which convert --auto develops with; the outputs match)
# For each file: the fastest wall-clock time of ROUNDS runs each (alternating) and the peak
# resident memory (/usr/bin/time -v "Maximum resident set size"; for the pipe, its largest
# process), both as ratios ours / theirs (targets: time at most 1.03, peak at most 1.3); also the
# processor time (user + system), the steadier figure on a busy machine.
# Then the same files, COPIES of each, converted with --jobs 1 and --jobs 2: the speed-up of two
# jobs (target: at least 1.6 on a machine with two free cores).
# Usage: bench/batch_vs_dcraw_emu.sh [BUILD_DIR] [RAW...]   (default build/bench, every sample and
#        a synthetic 24-megapixel DNG;
#        ROUNDS=5, COPIES=6 by default)
# Build first with: cmake --preset bench && cmake --build --preset bench --target dravik-cli MakeBenchDng
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
shift || true
cli=$build/bin/dravik-cli
rounds=${ROUNDS:-5}
copies=${COPIES:-6}
samples=${DRAVIK_SAMPLES_DIR:-$here/../shared/samples/raw}
[[ -x "$cli" ]] || { echo "missing $cli; build it first (see the top of this script)" >&2; exit 1; }
for tool in dcraw_emu cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool not found (packages libraw-bin, libjpeg-turbo-progs, time)" >&2; exit 1; }
done
files=("$@")
if ((${#files[@]} == 0)); then
    for f in "$samples"/*; do [[ -f "$f" && "$f" != *.md ]] && files+=("$f"); done
fi

shm=/dev/shm
[[ -d $shm && -w $shm ]] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d "$shm/dravik-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The samples hold no 24-megapixel photograph: a synthetic one of 6000 x 4000 joins them.
if (($# == 0)) && [[ -x $build/bin/MakeBenchDng ]]; then
    "$build/bin/MakeBenchDng" 6000 4000 "$work/synthetic-24mp.dng" && files+=("$work/synthetic-24mp.dng")
fi

# measure OUTVAR command... : "seconds kilobytes cpu-seconds" of one run.
measure() {
    local out=$1
    shift
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    printf -v "$out" '%s' "$(tail -n 1 "$work/time" | awk '{ printf "%s %s %.2f", $1, $2, $3 + $4 }')"
}
# Each side as one command for time; the pipe through sh, so that time sees both its processes.
theirs=(sh -c 'dcraw_emu -a -Z - "$1" | cjpeg -quality 90 > "$2"' sh)
ours=("$cli" convert --auto --format jpg --quality 90 --no-exif --jobs 1 --out)

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)   cores: $(nproc)   rounds: $rounds   storage: $shm"
printf '%-28s %8s %8s %6s %8s %8s %6s %8s %8s %6s\n' file ours_ms dcraw_ms time ours_cpu dcraw_cpu cpu \
    ours_MiB dcraw_MiB peak
for raw in "${files[@]}"; do
    best_o=1e9 best_t=1e9 cpu_o=1e9 cpu_t=1e9 peak_o=0 peak_t=0
    for ((i = 0; i < rounds; i++)); do
        rm -rf "$work/ours"
        if ((i % 2 == 0)); then
            measure o "${ours[@]}" "$work/ours" "$raw"; measure t "${theirs[@]}" "$raw" "$work/theirs.jpg"
        else
            measure t "${theirs[@]}" "$raw" "$work/theirs.jpg"; measure o "${ours[@]}" "$work/ours" "$raw"
        fi
        read -r so ko co <<<"$o"
        read -r st kt ct <<<"$t"
        best_o=$(awk -v a="$best_o" -v b="$so" 'BEGIN { print (b < a ? b : a) }')
        best_t=$(awk -v a="$best_t" -v b="$st" 'BEGIN { print (b < a ? b : a) }')
        cpu_o=$(awk -v a="$cpu_o" -v b="$co" 'BEGIN { print (b < a ? b : a) }')
        cpu_t=$(awk -v a="$cpu_t" -v b="$ct" 'BEGIN { print (b < a ? b : a) }')
        ((ko > peak_o)) && peak_o=$ko
        ((kt > peak_t)) && peak_t=$kt
    done
    awk -v f="$(basename "$raw")" -v a="$best_o" -v b="$best_t" -v ca="$cpu_o" -v cb="$cpu_t" -v ma="$peak_o" -v mb="$peak_t" \
        'BEGIN { printf "%-28s %8.0f %8.0f %6.3f %8.0f %8.0f %6.3f %8.1f %8.1f %6.3f\n", f, a * 1000, b * 1000, a / b,
                 ca * 1000, cb * 1000, ca / cb, ma / 1024, mb / 1024, ma / mb }'
done

# Two jobs against one on COPIES of every file (hard links or copies in memory-backed storage).
mkdir -p "$work/many"
n=0
for raw in "${files[@]}"; do
    ext=${raw##*.}
    for ((c = 0; c < copies; c++)); do
        cp "$raw" "$work/many/f$n.$ext"
        n=$((n + 1))
    done
done
best=()
for jobs in 1 2; do
    b=1e9
    for ((i = 0; i < 2; i++)); do
        rm -rf "$work/out$jobs"
        measure r "$cli" convert --auto --format jpg --quality 90 --no-exif --jobs "$jobs" --out "$work/out$jobs" "$work/many"/*
        read -r s _ _ <<<"$r"
        b=$(awk -v a="$b" -v x="$s" 'BEGIN { print (x < a ? x : a) }')
    done
    best+=("$b")
done
awk -v n="$n" -v a="${best[0]}" -v b="${best[1]}" \
    'BEGIN { printf "\n%d files: one job %.2f s, two jobs %.2f s, speed-up %.2f\n", n, a, b, a / b }'

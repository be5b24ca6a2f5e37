#!/usr/bin/env bash
# Development time of dravik as a ratio to LibRaw's dcraw_emu on the same file with the same
# parameters, full and half size (target: at most 1.05), in one run:
#   1. process against process: "dravik-cli develop [--half] --wb camera IN OUT.ppm" against
#      "dcraw_emu [-h] -w -r 2 1 2 1 -g 2.222 4.5 -Z OUT.ppm IN" (the same pixels, see
#      tests/e2e/develop_matches_dcraw_emu.sh), alternating, fastest of ROUNDS runs each;
#   2. in process: bench/DevelopBench (TPyLibraw against LibRaw's C sequence).
# Usage: bench/develop_vs_dcraw_emu.sh [BUILD_DIR]   (default build/bench; ROUNDS=7 by default)
# Build first with: cmake --preset bench && cmake --build --preset bench --target dravik-cli DevelopBench
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
cli=$build/bin/dravik-cli
bench=$build/bin/DevelopBench
rounds=${ROUNDS:-7}
samples=${DRAVIK_SAMPLES_DIR:-$here/../shared/samples/raw}
for tool in "$cli" "$bench"; do
    [[ -x "$tool" ]] || { echo "missing $tool; build it first (see the top of this script)" >&2; exit 1; }
done
command -v dcraw_emu >/dev/null || { echo "dcraw_emu not found: install libraw-bin" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seconds OUTPUT command... : wall-clock seconds of one run (EPOCHREALTIME, bash 5) that wrote
# OUTPUT. A failed run, or one that wrote nothing, stops the benchmark rather than being timed
# (errexit does not reach inside $(...), hence the explicit returns).
seconds() {
    local output=$1 start=$EPOCHREALTIME end
    shift
    rm -f "$output"
    "$@" >/dev/null 2>"$work/stderr" || { echo "failed ($(head -c 300 "$work/stderr")): $*" >&2; return 1; }
    end=$EPOCHREALTIME
    [[ -s "$output" ]] || { echo "wrote no $output: $*" >&2; return 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)   rounds: $rounds"
printf '%-40s %-5s %10s %10s %7s\n' file size dravik_ms dcraw_ms ratio
timed=0
files=0
for raw in "$samples"/*; do
    [[ -f "$raw" && "$raw" != *.md && "$raw" != *.dat ]] || continue
    ((++files))
    for size in full half; do
        ours_opt=(--wb camera)
        theirs_opt=(-w -r 2 1 2 1 -g 2.222 4.5)
        if [[ $size == half ]]; then
            ours_opt+=(--half)
            theirs_opt+=(-h)
        fi
        best_ours=1e9
        best_theirs=1e9
        for ((i = 0; i < rounds; i++)); do
            if ((i % 2 == 0)); then
                t_ours=$(seconds "$work/ours.ppm" "$cli" develop "${ours_opt[@]}" "$raw" "$work/ours.ppm")
                t_theirs=$(seconds "$work/theirs.ppm" dcraw_emu "${theirs_opt[@]}" -Z "$work/theirs.ppm" "$raw")
            else
                t_theirs=$(seconds "$work/theirs.ppm" dcraw_emu "${theirs_opt[@]}" -Z "$work/theirs.ppm" "$raw")
                t_ours=$(seconds "$work/ours.ppm" "$cli" develop "${ours_opt[@]}" "$raw" "$work/ours.ppm")
            fi
            ((++timed))
            best_ours=$(min "$best_ours" "$t_ours")
            best_theirs=$(min "$best_theirs" "$t_theirs")
        done
        cmp -s "$work/ours.ppm" "$work/theirs.ppm" || echo "  (note: outputs differ for $(basename "$raw") $size)"
        awk -v f="$(basename "$raw")" -v s="$size" -v a="$best_ours" -v b="$best_theirs" \
            'BEGIN { printf "%-40s %-5s %10.1f %10.1f %7.3f\n", f, s, a * 1000, b * 1000, a / b }'
    done
done
# Every sample was timed at both sizes, or there was nothing to compare.
((timed > 0 && timed == files * 2 * rounds)) || { echo "timed $timed runs of $files files" >&2; exit 1; }
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "In process (fastest of the iterations; ratio = wall clock, cpu_ratio = processor time):"
DRAVIK_SAMPLES_DIR=$samples "$bench" --benchmark_color=false

#!/usr/bin/env bash
# Peak memory (and wall time) as ratios to LibRaw's dcraw_emu on the same file, all outputs on
# memory-backed storage (/dev/shm):
#   1. "dravik-cli develop --wb camera IMG_5952.CR2 OUT.ppm" against
#      "dcraw_emu -w -r 2 1 2 1 -g 2.222 4.5 -Z OUT.ppm IMG_5952.CR2" (the same pixels);
#      targets: wall time at most 1.03x, peak at most 1.2x;
#   2. the editor with IMG_5952.CR2 (8 megapixels) open against dcraw_emu developing it at full
#      size; target: peak at most 1.5x;
#   3. the editor with a synthetic 24-megapixel DNG open (preview, compare image, view) against
#      dcraw_emu developing that file; target: peak at most 2.5x.
# Fastest time and smallest peak of ROUNDS runs each (default 5), alternating.
# Usage: bench/editor_memory.sh [BUILD_DIR]   (default build/dev; needs dravik-cli and EditorBench)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
cli=$build/bin/dravik-cli
bench=$build/bin/EditorBench
rounds=${ROUNDS:-5}
samples=${DRAVIK_SAMPLES_DIR:-$here/../shared/samples/raw}
for tool in "$cli" "$bench"; do
    [[ -x "$tool" ]] || { echo "missing $tool; build it first" >&2; exit 1; }
done
command -v dcraw_emu >/dev/null || { echo "dcraw_emu not found: install libraw-bin" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found: install the time package" >&2; exit 1; }

work=$(mktemp -d /dev/shm/dravik-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# run COMMAND...: prints "seconds peak_kib" of one run.
run() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }
# editor_peak LABEL FILE: the smallest peak of the editor with FILE open against dcraw_emu's.
editor_peak() {
    local m m_editor=1e12 m_theirs=1e12
    for ((i = 0; i < rounds; i++)); do
        read -r _ m < <(run "$bench" --memory "$2"); m_editor=$(min "$m_editor" "$m")
        read -r _ m < <(run dcraw_emu -Z "$work/theirs.ppm" "$2"); m_theirs=$(min "$m_theirs" "$m")
    done
    awk -v l="$1" -v c="$m_editor" -v d="$m_theirs" 'BEGIN {
        printf "editor with %s open: peak %.1f MiB vs dcraw_emu %.1f MiB = %.3fx\n", l, c / 1024, d / 1024, c / d }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)   rounds: $rounds"
raw=$samples/IMG_5952.CR2
if [[ -f "$raw" ]]; then
    t_ours=1e9 m_ours=1e12 t_theirs=1e9 m_theirs=1e12
    for ((i = 0; i < rounds; i++)); do
        if ((i % 2 == 0)); then
            read -r t m < <(run "$cli" develop --wb camera "$raw" "$work/ours.ppm"); t_ours=$(min "$t_ours" "$t"); m_ours=$(min "$m_ours" "$m")
            read -r t m < <(run dcraw_emu -w -r 2 1 2 1 -g 2.222 4.5 -Z "$work/theirs.ppm" "$raw"); t_theirs=$(min "$t_theirs" "$t"); m_theirs=$(min "$m_theirs" "$m")
        else
            read -r t m < <(run dcraw_emu -w -r 2 1 2 1 -g 2.222 4.5 -Z "$work/theirs.ppm" "$raw"); t_theirs=$(min "$t_theirs" "$t"); m_theirs=$(min "$m_theirs" "$m")
            read -r t m < <(run "$cli" develop --wb camera "$raw" "$work/ours.ppm"); t_ours=$(min "$t_ours" "$t"); m_ours=$(min "$m_ours" "$m")
        fi
    done
    cmp -s "$work/ours.ppm" "$work/theirs.ppm" || echo "  (note: the outputs differ)"
    awk -v a="$t_ours" -v b="$t_theirs" -v c="$m_ours" -v d="$m_theirs" 'BEGIN {
        printf "develop IMG_5952.CR2 full: time %.2f s vs %.2f s = %.3fx; peak %.1f MiB vs %.1f MiB = %.3fx\n",
               a, b, a / b, c / 1024, d / 1024, c / d }'
fi

# The editor with the 8-megapixel photograph open (preview and compare image) against dcraw_emu
# developing it at full size; target: peak at most 1.5x. A copy: the editor may remember settings
# beside the photograph.
if [[ -f "$raw" ]]; then
    cp "$raw" "$work/IMG_5952.CR2"
    editor_peak "IMG_5952.CR2" "$work/IMG_5952.CR2"
fi

dng=$work/synthetic-24mp.dng
"$bench" --write-dng "$dng"
editor_peak "a 24 MP DNG" "$dng"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Peak memory (and wall time) as ratios to LibRaw's dcraw_emu on the same file, all outputs on
# memory-backed storage (/dev/shm):
#   1. "dravik-cli develop --wb camera IMG_5952.CR2 OUT.ppm" against
#      "dcraw_emu -w -r 2 1 2 1 -g 2.222 4.5 -Z OUT.ppm IMG_5952.CR2" (the same pixels);
#      targets: wall time at most 1.03x, peak at most 1.2x;
#   2. the program itself (its window with every page, offscreen) with IMG_5952.CR2 (8 megapixels)
#      open, until its developed picture is painted and two quiet seconds more, against dcraw_emu
#      developing it at full size; target: peak at most 1.5x;
#   3. the same with a synthetic 24-megapixel DNG open against dcraw_emu developing that file;
#      target: peak at most 2.5x.
# The compare image is developed only when compare is first pressed, so it is not in these peaks.
# Fastest time and smallest peak of ROUNDS runs each (default 5), alternating.
# Usage: bench/editor_memory.sh [BUILD_DIR]   (default build/dev; needs dravik, dravik-cli and EditorBench)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
cli=$build/bin/dravik-cli
bench=$build/bin/EditorBench
dravik=$build/bin/dravik
rounds=${ROUNDS:-5}
samples=${DRAVIK_SAMPLES_DIR:-$here/../shared/samples/raw}
for tool in "$cli" "$bench" "$dravik"; do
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
# window_peak FILE: the peak (KiB) of the program with FILE open, from its start until its last
# picture has been painted and nothing more was painted for two seconds; its paints come from the
# log it writes when DRAVIK_PAINT_LOG names a file. Settings and data go to a scratch home.
window_peak() {
    local home=$work/home log=$work/paint.log
    rm -rf "$home" "$log"; mkdir -p "$home"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
        XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} DRAVIK_PAINT_LOG=$log \
        /usr/bin/time -f "%e %M" -o "$work/time" "$dravik" "$1" >/dev/null 2>&1 &
    local timer=$! lines=0 quiet=0 waited=0
    while ((waited < 1200 && quiet < 20)); do
        sleep 0.1; waited=$((waited + 1))
        local now; now=$(grep -c '^picture ' "$log" 2>/dev/null || true)
        if ((now > 0 && now == lines)); then quiet=$((quiet + 1)); else quiet=0; fi
        lines=$now
    done
    kill -TERM "$(pgrep -P "$timer")" 2>/dev/null || true
    wait "$timer" || true
    cut -d' ' -f2 "$work/time"
}
# editor_peak LABEL FILE: the smallest peak of the program with FILE open against dcraw_emu's.
editor_peak() {
    local m m_editor=1e12 m_theirs=1e12
    for ((i = 0; i < rounds; i++)); do
        m=$(window_peak "$2"); m_editor=$(min "$m_editor" "$m")
        read -r _ m < <(run dcraw_emu -Z "$work/theirs.ppm" "$2"); m_theirs=$(min "$m_theirs" "$m")
    done
    awk -v l="$1" -v c="$m_editor" -v d="$m_theirs" 'BEGIN {
        printf "program with %s open: peak %.1f MiB vs dcraw_emu %.1f MiB = %.3fx\n", l, c / 1024, d / 1024, c / d }'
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

# The program with the 8-megapixel photograph open against dcraw_emu developing it at full size;
# target: peak at most 1.5x. A copy: the editor may remember settings beside the photograph.
if [[ -f "$raw" ]]; then
    cp "$raw" "$work/IMG_5952.CR2"
    editor_peak "IMG_5952.CR2" "$work/IMG_5952.CR2"
fi

dng=$work/synthetic-24mp.dng
"$bench" --write-dng "$dng"
editor_peak "a 24 MP DNG" "$dng"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# The installed thumbnailer entry, run the way a file manager runs it: its Exec line with the size,
# a RAW file and a temporary output name, the program found through the installed bin/. A file
# with an embedded preview and one without (colorchart.dng: a development) both give a PNG that
# fits the size.
set -u
source "$(dirname "$0")/lib/common.bash"

build=${DRAVIK_BIN_DIR:?DRAVIK_BIN_DIR is not set}/..
[[ -x "$build/bin/dravik" ]] || e2e_skip "dravik is not built"
e2e_start colorchart.dng
e2e_require_tools identify
cmake --install "$build" --prefix "$work/usr" --component Unspecified >/dev/null || fail "cmake --install failed"
entry=$work/usr/share/thumbnailers/dravik.thumbnailer
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -n "$exec_line" ]] || fail "no Exec line in $entry"

# Runs the entry's command for one file and size; prints the output's type and size.
run_thumbnailer() {
    local in=$1 size=$2 out=$3 cmd=() word
    for word in $exec_line; do
        word=${word//%s/$size}
        word=${word//%i/$in}
        word=${word//%o/$out}
        cmd+=("$word")
    done
    (cd "$work" && PATH="$work/usr/bin:/usr/bin:/bin" "${cmd[@]}") || return 1
    identify -format '%m %w %h' "png:$out"
}

checked=0
for name in colorchart.dng IMG_5952.CR2 RAW_KODAK_C330_FORMAT_NONE_YRGB.raw; do
    [[ -f "$SAMPLES/$name" ]] || { echo "note: $name not in the samples, not checked"; continue; }
    for size in 128 256; do
        # File managers hand out temporary names that tell no picture type.
        out="$work/thumb-$size.XXXXXX"
        got=$(run_thumbnailer "$SAMPLES/$name" $size "$out") || { fail "$name at $size: the command failed"; continue; }
        read -r format w h <<<"$got"
        [[ "$format" == PNG ]] || fail "$name at $size: $format, not PNG"
        (( w <= size && h <= size && (w == size || h == size) )) || fail "$name at $size: ${w}x$h does not fit the box"
        [[ "$(file -b "$out")" == PNG* ]] || fail "$name at $size: not a PNG file"
        rm -f "$out"
        checked=$((checked + 1))
    done
done
(( checked >= 2 )) || fail "nothing was checked"

[[ $failures -eq 0 ]] && echo "thumbnailer: OK"
exit $((failures > 0))

#!/usr/bin/env bash
# dravik-cli info / develop / thumb: results on a sample, and clean failures on bad input:
# one line on stderr, a non-zero exit, and no output file (nor a temporary one) left behind.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

e2e_start RAW_KODAK_DC50.KDC

# --- results -------------------------------------------------------------------------------
info=$("$CLI" info "$sample")
for field in '"make": "Kodak"' '"model": "DC50"' '"iso": 84' '"focalLength": 37' \
             '"shotTime": "1997-04-23T08:00:47"' '"blackLevel": 0' '"baseParameters"' '"GammaSlope": 4.5'; do
    grep -qF "$field" <<<"$info" || fail "info lacks $field"
done

"$CLI" develop --half --wb camera --brightness 10 --contrast 20 --saturation -30 --hue 15 "$sample" "$work/dev.png" \
    || fail "develop with corrections"
[[ "$(identify -format '%w %h %[channels]' "$work/dev.png")" == "384 256 srgb" ]] || fail "developed PNG: $(identify "$work/dev.png")"

# Corrections that are all zero leave the development untouched: PNG and PPM carry the same pixels.
"$CLI" develop --half --wb camera "$sample" "$work/plain.ppm"
"$CLI" develop --half --wb camera --brightness 0 --contrast 0 "$sample" "$work/plain.png"
[[ "$(compare -metric AE "$work/plain.ppm" "$work/plain.png" null: 2>&1)" == "0" ]] || fail "PNG and PPM differ"
# Saturation -100 makes every pixel grey (R = G = B), where the untouched picture has colour.
"$CLI" develop --half --wb camera --saturation -100 "$sample" "$work/grey.ppm"
is_grey "$work/grey.ppm" || fail "saturation -100 leaves $(coloured_pixels "$work/grey.ppm") coloured pixels"
coloured=$(coloured_pixels "$work/plain.ppm")
((coloured > 1000)) || fail "the untouched development has only $coloured coloured pixels"

"$CLI" thumb --box 50x50 "$sample" "$work/thumb.png" || fail "thumb"
[[ "$(identify -format '%w %h' "$work/thumb.png")" == "50 33" ]] || fail "thumbnail size: $(identify "$work/thumb.png")"
# A large JPEG thumbnail is decoded at a reduced scale and then fitted into the box.
if [[ -f "$SAMPLES/IMG_5952.CR2" ]]; then
    "$CLI" thumb --box 320x240 "$SAMPLES/IMG_5952.CR2" "$work/thumb-cr2.png" || fail "thumb of CR2"
    [[ "$(identify -format '%w %h' "$work/thumb-cr2.png")" == "320 213" ]] || fail "CR2 thumbnail size: $(identify "$work/thumb-cr2.png")"
fi

# A Cyrillic file name opens.
mkdir -p "$work/Фото"
cp "$sample" "$work/Фото/Снимок.KDC"
"$CLI" thumb "$work/Фото/Снимок.KDC" "$work/Фото/эскиз.png" || fail "Cyrillic path"

# --- failures ------------------------------------------------------------------------------
printf 'not a raw file\n' >"$work/notes.CR2"
head -c 3000 "$sample" >"$work/cut.KDC"
mkdir -p "$work/out" "$work/out/taken.png"
: >"$work/plainfile"

# expect_failure LABEL OUTPUT_FOLDER STATUS command...: a bad file gives status 1, a bad
# command line status 2.
expect_failure() {
    local label=$1 folder=$2 status=$3 rc=0
    shift 3
    local before after
    before=$(ls -A "$folder" | sort)
    "$@" >"$work/stdout" 2>"$work/stderr" || rc=$?
    if [[ $rc -ne $status ]]; then
        fail "$label: exit status $rc, not $status: $(head -1 "$work/stderr")"
        return
    fi
    [[ $(wc -l <"$work/stderr") -eq 1 ]] || fail "$label: stderr is not one line: $(cat "$work/stderr")"
    grep -q '^dravik-cli: ' "$work/stderr" || fail "$label: $(cat "$work/stderr")"
    after=$(ls -A "$folder" | sort)
    [[ "$before" == "$after" ]] || fail "$label: files appeared in $folder: $after"
    echo "ok   $label: $(cat "$work/stderr")"
}

expect_failure "missing input" "$work/out" 1 "$CLI" develop "$work/none.CR2" "$work/out/a.png"
expect_failure "not a RAW file" "$work/out" 1 "$CLI" develop "$work/notes.CR2" "$work/out/a.png"
expect_failure "truncated file" "$work/out" 1 "$CLI" develop "$work/cut.KDC" "$work/out/a.png"
expect_failure "folder as input" "$work/out" 1 "$CLI" info "$work/out"
expect_failure "output is a folder" "$work/out" 1 "$CLI" develop --half "$sample" "$work/out/taken.png"
expect_failure "output under a file" "$work" 1 "$CLI" develop --half "$sample" "$work/plainfile/a.png"
expect_failure "unknown output type" "$work/out" 2 "$CLI" develop "$sample" "$work/out/a.jpg"
expect_failure "bad option value" "$work/out" 2 "$CLI" develop --gamma 500 "$sample" "$work/out/a.png"
expect_failure "bad white balance" "$work/out" 2 "$CLI" develop --wb 1,2 "$sample" "$work/out/a.png"
expect_failure "own with single options" "$work/out" 2 "$CLI" develop --own --brightness 5 "$sample" "$work/out/a.png"
expect_failure "thumb of missing file" "$work/out" 1 "$CLI" thumb "$work/none.CR2" "$work/out/t.png"
expect_failure "thumb of non-RAW file" "$work/out" 1 "$CLI" thumb "$work/notes.CR2" "$work/out/t.png"
expect_failure "thumb with an empty box" "$work/out" 2 "$CLI" thumb --box 0x0 "$sample" "$work/out/t.png"
expect_failure "thumb to an unknown type" "$work/out" 2 "$CLI" thumb "$sample" "$work/out/t.gif"
expect_failure "info of truncated file" "$work/out" 1 "$CLI" info "$work/cut.KDC"
expect_failure "info with an option" "$work/out" 2 "$CLI" info --all "$sample"
expect_failure "info without a file" "$work/out" 2 "$CLI" info
expect_failure "params of a missing folder" "$work/out" 1 "$CLI" params "$work/nowhere/IMG.KDC"
expect_failure "params of two files" "$work/out" 2 "$CLI" params "$sample" "$sample"

# No command or an unknown one is a usage error; help is not.
rc=0; "$CLI" >/dev/null 2>&1 || rc=$?
[[ $rc -eq 2 ]] || fail "no command: exit status $rc, not 2"
rc=0; "$CLI" develp "$sample" "$work/out/a.png" >/dev/null 2>&1 || rc=$?
[[ $rc -eq 2 ]] || fail "unknown command: exit status $rc, not 2"
rc=0; "$CLI" help >"$work/help" 2>&1 || rc=$?
[[ $rc -eq 0 ]] && grep -q '^usage: dravik-cli' "$work/help" || fail "help: exit status $rc: $(head -1 "$work/help")"

echo "$failures failures"
[[ $failures -eq 0 ]]

#!/usr/bin/env bash
# dravik-cli params, develop --preset and develop --own against per-folder data files, the
# fallback file and preset files written here byte by byte in the program's storage format.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

e2e_start RAW_KODAK_DC50.KDC
export XDG_DATA_HOME="$work/xdg"
appdata="$XDG_DATA_HOME/Zelmar Software/Dravik"
mkdir -p "$appdata" "$work/photos" "$work/other"
cp "$sample" "$work/photos/"
cp "$sample" "$work/other/"
photo="$work/photos/RAW_KODAK_DC50.KDC"

# --- nothing stored ----------------------------------------------------------------------------
out=$("$CLI" params "$photo") || fail "params without data"
[[ "$out" == "none stored for RAW_KODAK_DC50.KDC" ]] || fail "params without data said: $out"

# --- the folder's own file -----------------------------------------------------------------------
state='<PresetID>__DKDefaultPreset_USER</PresetID><Edited>-1</Edited><HalfSize>-1</HalfSize><FlipRel>1</FlipRel><Brightness>30</Brightness><Saturation>-40</Saturation>'
write_project "$work/photos/ZelmarRAWParams.dat" \
    "<Parameters><CurrentDirectory><RAW_KODAK_DC50.KDC>$state<Saved>-1</Saved></RAW_KODAK_DC50.KDC></CurrentDirectory></Parameters>"
before=$(md5sum <"$work/photos/ZelmarRAWParams.dat")
json=$("$CLI" params "$photo") || fail "params with data"
for field in '"presetId": "__DKDefaultPreset_USER"' '"edited": true' '"saved": true' '"source": "folder"' \
             '"Brightness": 30' '"FlipRel": 1' '"Gamma": null' '"HalfSize": true' '"Saturation": -40'; do
    grep -qF "$field" <<<"$json" || fail "params lacks $field"
done
[[ "$(md5sum <"$work/photos/ZelmarRAWParams.dat")" == "$before" ]] || fail "params changed the data file"

# --own develops as the editor restores: the same as the equivalent single options.
"$CLI" develop --half --own "$photo" "$work/own.png" || fail "develop --own"
"$CLI" develop --half --rotate 1 --brightness 30 --saturation -40 "$photo" "$work/opts.png" || fail "develop with options"
[[ "$(identify -format '%w %h' "$work/own.png")" == "256 384" ]] || fail "--own size: $(identify "$work/own.png")"
same_pixels "$work/own.png" "$work/opts.png" || fail "--own differs from the equivalent options"

# "Авто" stores nothing to restore.
write_project "$work/photos/ZelmarRAWParams.dat" \
    "<Parameters><CurrentDirectory><RAW_KODAK_DC50.KDC><PresetID>__DKDefaultPreset_AUTO</PresetID><Edited>0</Edited><Brightness>30</Brightness></RAW_KODAK_DC50.KDC></CurrentDirectory></Parameters>"
"$CLI" develop --half --own "$photo" "$work/auto.png" 2>"$work/auto.err" || fail "develop --own with Авто"
"$CLI" develop --half "$photo" "$work/plain.png" || fail "plain develop"
same_pixels "$work/auto.png" "$work/plain.png" || fail "--own with Авто is not the camera's development"
"$CLI" develop --half --rotate 1 "$photo" "$work/turned.png" || fail "turned develop"
! same_pixels "$work/own.png" "$work/turned.png" || fail "the stored corrections changed nothing"
grep -q "no remembered settings" "$work/auto.err" || fail "--own with Авто says nothing"

# --- the fallback file for a folder whose own file cannot be used ------------------------------------
mkdir "$work/other/ZelmarRAWParams.dat"
key=$(printf '%s' "$work/other" | md5sum | cut -c1-32)
write_project "$appdata/ZelmarRAWParams.dat" "<Parameters><$key><RAW_KODAK_DC50.KDC>$state</RAW_KODAK_DC50.KDC></$key></Parameters>"
json=$("$CLI" params "$work/other/RAW_KODAK_DC50.KDC") || fail "params from the fallback"
grep -qF '"source": "fallback"' <<<"$json" || fail "fallback not used: $json"

# --- a damaged data file is no stored state, and is left as it is ------------------------------------
head -c 300 /dev/urandom >"$work/photos/ZelmarRAWParams.dat"
before=$(md5sum <"$work/photos/ZelmarRAWParams.dat")
out=$("$CLI" params "$photo") || fail "params with a damaged file"
[[ "$out" == "none stored for RAW_KODAK_DC50.KDC" ]] || fail "damaged file read as: $out"
[[ "$(md5sum <"$work/photos/ZelmarRAWParams.dat")" == "$before" ]] || fail "params touched the damaged file"

# --- presets ----------------------------------------------------------------------------------------
write_project "$work/warm.dkpf" \
    '<Parameters><IsStandard>0</IsStandard><DisplayedName>Warm</DisplayedName><Brightness>-20</Brightness><Contrast>10</Contrast><Hue>15</Hue></Parameters>'
"$CLI" develop --half --preset "$work/warm.dkpf" "$photo" "$work/preset.png" || fail "develop --preset"
"$CLI" develop --half --brightness -20 --contrast 10 --hue 15 "$photo" "$work/preset-opts.png" || fail "develop preset options"
same_pixels "$work/preset.png" "$work/preset-opts.png" || fail "--preset differs from the equivalent options"

# Levels and crop of a preset take effect: black point 128 darkens, a crop halves the width.
write_project "$work/crop.dkpf" \
    '<Parameters><IsStandard>0</IsStandard><DisplayedName>Crop</DisplayedName><CropL>0</CropL><CropT>0</CropT><CropR>0.5</CropR><CropB>1</CropB><Levels_LowInput_0>128</Levels_LowInput_0></Parameters>'
"$CLI" develop --half --preset "$work/crop.dkpf" "$photo" "$work/crop.png" || fail "develop --preset with crop"
[[ "$(identify -format '%w %h' "$work/crop.png")" == "192 256" ]] || fail "crop size: $(identify "$work/crop.png")"

# --- clean failures: one line, exit 1, no output file ---------------------------------------------------
check_failure() {
    local what=$1 out=$2
    shift 2
    if "$CLI" "$@" >/dev/null 2>"$work/err"; then
        fail "$what succeeded"
    fi
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$what: $(cat "$work/err")"
    [[ ! -e "$out" ]] || fail "$what left $out"
}
head -c 200 /dev/urandom >"$work/bad.dkpf"
check_failure "missing preset" "$work/x.png" develop --preset "$work/none.dkpf" "$photo" "$work/x.png"
check_failure "damaged preset" "$work/x.png" develop --preset "$work/bad.dkpf" "$photo" "$work/x.png"
check_failure "preset with options" "$work/x.png" develop --preset "$work/warm.dkpf" --gamma 5 "$photo" "$work/x.png"
check_failure "preset and own" "$work/x.png" develop --preset "$work/warm.dkpf" --own "$photo" "$work/x.png"
check_failure "params of a missing folder" "$work/x.png" params "$work/nowhere/IMG.CR2"

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "OK"

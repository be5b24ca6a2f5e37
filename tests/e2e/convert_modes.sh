#!/usr/bin/env bash
# dravik-cli convert with each photograph's remembered settings (--own), an editor preset file and
# a save preset file: the same pixels as develop, the save preset's format and size, and a preset
# of the wrong kind refused.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

e2e_start RAW_KODAK_DC50.KDC
export XDG_DATA_HOME="$work/xdg"
mkdir -p "$work/photos"
cp "$sample" "$work/photos/"
photo="$work/photos/RAW_KODAK_DC50.KDC"
size_of() { identify -format '%w %h' "$1" 2>/dev/null; }

# --- --own: the remembered brightness, crop, levels and rotation, as develop --own gives them ---------
write_project "$work/photos/ZelmarRAWParams.dat" \
    '<Parameters><CurrentDirectory><RAW_KODAK_DC50.KDC><PresetID>__DKDefaultPreset_USER</PresetID><Edited>-1</Edited><HalfSize>0</HalfSize><FlipRel>1</FlipRel><Brightness>25</Brightness><CropL>0.1</CropL><CropT>0</CropT><CropR>0.6</CropR><CropB>0.8</CropB><Levels_LowInput_0>40</Levels_LowInput_0><Saved>-1</Saved></RAW_KODAK_DC50.KDC></CurrentDirectory></Parameters>'
"$CLI" develop --own "$photo" "$work/own-develop.png" || fail "develop --own"
"$CLI" convert --own --format png --out "$work/own" "$photo" 2>/dev/null || fail "convert --own"
same_pixels "$work/own/RAW_KODAK_DC50.png" "$work/own-develop.png" ||
    fail "convert --own differs from develop --own: $(size_of "$work/own/RAW_KODAK_DC50.png") vs $(size_of "$work/own-develop.png")"
# Turned to 512x768, then 0.1..0.6 of the width and 0..0.8 of the height kept.
[[ "$(size_of "$work/own/RAW_KODAK_DC50.png")" == "256 614" ]] || fail "--own size: $(size_of "$work/own/RAW_KODAK_DC50.png")"
"$CLI" convert --auto --format png --out "$work/auto" "$photo" 2>/dev/null || fail "convert --auto"
! same_pixels "$work/own/RAW_KODAK_DC50.png" "$work/auto/RAW_KODAK_DC50.png" || fail "--own changed nothing"

# --- --editor-preset: development, corrections and levels as develop --preset ---------------------------
write_project "$work/warm.dkpf" \
    '<Parameters><IsStandard>0</IsStandard><DisplayedName>Warm</DisplayedName><HalfSize>0</HalfSize><WhiteBalance>0</WhiteBalance><Brightness>-20</Brightness><Contrast>33</Contrast><Hue>15</Hue><Saturation>-33</Saturation><Levels_LowInput_0>30</Levels_LowInput_0></Parameters>'
"$CLI" develop --preset "$work/warm.dkpf" "$photo" "$work/preset-develop.png" || fail "develop --preset"
"$CLI" convert --editor-preset "$work/warm.dkpf" --format png --out "$work/preset" "$photo" 2>/dev/null ||
    fail "convert --editor-preset"
same_pixels "$work/preset/RAW_KODAK_DC50.png" "$work/preset-develop.png" ||
    fail "convert --editor-preset differs from develop --preset"

# --- --save-preset: the preset's format and pixel size ------------------------------------------------
write_project "$work/small-png.dkpf" \
    '<Parameters><IsStandard>0</IsStandard><DisplayedName>Small PNG</DisplayedName><Format>1</Format><Size_W>300</Size_W><Size_H>200</Size_H><Size_Percent>100</Size_Percent><Size_SetPixels>-1</Size_SetPixels><Portrait_Orientation>0</Portrait_Orientation><Interpolation>1</Interpolation><JPEG_Manual>-1</JPEG_Manual><JPEG_Manual_Quality>90</JPEG_Manual_Quality><JPEG_Limit_Size>2048</JPEG_Limit_Size><JPEG_Smooth>0</JPEG_Smooth></Parameters>'
"$CLI" convert --auto --save-preset "$work/small-png.dkpf" --out "$work/saved" "$photo" 2>/dev/null ||
    fail "convert --save-preset"
[[ "$(ls "$work/saved")" == "RAW_KODAK_DC50.png" ]] || fail "save preset output: $(ls "$work/saved")"
[[ "$(identify -format '%m %w %h' "$work/saved/RAW_KODAK_DC50.png" 2>/dev/null)" == "PNG 300 200" ]] ||
    fail "save preset image: $(identify "$work/saved/RAW_KODAK_DC50.png" 2>&1)"

# --- presets by name: the user's preset folders, by displayed name or file name ----------------------
appdata="$XDG_DATA_HOME/Zelmar Software/Dravik"
mkdir -p "$appdata/Presets" "$appdata/SavePresets"
cp "$work/warm.dkpf" "$appdata/Presets/0007.dkpf"
cp "$work/small-png.dkpf" "$appdata/SavePresets/0003.dkpf"
for names in "Warm|Small PNG" "warm|0003" "0007.dkpf|small png"; do
    IFS='|' read -r editor save <<<"$names"
    out="$work/named-${editor%%.*}"
    "$CLI" convert --editor-preset "$editor" --save-preset "$save" --out "$out" "$photo" 2>/dev/null ||
        fail "convert --editor-preset '$editor' --save-preset '$save'"
    [[ "$(identify -format '%m %w %h' "$out/RAW_KODAK_DC50.png" 2>/dev/null)" == "PNG 300 200" ]] ||
        fail "save preset '$save' by name: $(ls "$out" 2>&1)"
    # The editor preset's development, made at the save preset's size.
    "$CLI" convert --editor-preset "$work/warm.dkpf" --save-preset "$work/small-png.dkpf" --out "$work/by-file" \
        "$photo" 2>/dev/null
    cmp -s "$out/RAW_KODAK_DC50.png" "$work/by-file/RAW_KODAK_DC50.png" ||
        fail "editor preset '$editor' by name differs from its file"
    rm -rf "$work/by-file"
done

# --- a preset of the wrong kind: usage error, nothing written ------------------------------------------
refused() {
    local what=$1 out=$2 rc=0
    shift 2
    "$CLI" convert "$@" --out "$out" "$photo" >/dev/null 2>"$work/err" || rc=$?
    [[ $rc -eq 2 ]] || fail "$what: exit status $rc"
    grep -q "$what" "$work/err" || fail "$what not said: $(head -1 "$work/err")"
    [[ -z "$(ls -A "$out" 2>/dev/null)" ]] || fail "$what: wrote $(ls "$out")"
}
refused "not a save preset" "$work/wrong1" --auto --save-preset "$work/warm.dkpf"
refused "not an editor preset" "$work/wrong2" --editor-preset "$work/small-png.dkpf" --format png
refused "nor a preset of that name" "$work/wrong3" --editor-preset "Cold" --format png
# An editor preset's name is no save preset's.
refused "nor a preset of that name" "$work/wrong4" --auto --save-preset "Warm"

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "OK"

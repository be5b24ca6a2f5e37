#!/usr/bin/env bash
# The presets shipped in the Data folder: every editor preset develops every sample and changes the
# picture visibly; every save preset writes its format, and the web preset stays under its size limit
# at its pixel size.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

e2e_start IMG_5952.CR2
data="${DRAVIK_BIN_DIR:?DRAVIK_BIN_DIR is not set}/Data"
export XDG_DATA_HOME="$work/xdg"
shopt -s nullglob
editor_presets=("$data"/Presets/*.dkpf)
save_presets=("$data"/SavePresets/*.dkpf)
((${#editor_presets[@]} >= 6)) || fail "only ${#editor_presets[@]} editor presets in $data/Presets"
((${#save_presets[@]} >= 4)) || fail "only ${#save_presets[@]} save presets in $data/SavePresets"
[[ -f "$data/Presets/_Default.dkpf" ]] || fail "no marker preset _Default.dkpf"

# --- every editor preset on every sample ---------------------------------------------------------------
for raw in "$SAMPLES"/*; do
    case "${raw,,}" in *.cr2 | *.crw | *.dng | *.kdc | *.raw | *.nef) ;; *) continue ;; esac
    for preset in "${editor_presets[@]}"; do
        out="$work/$(basename "$raw").$(basename "$preset" .dkpf).png"
        "$CLI" develop --half --preset "$preset" "$raw" "$out" >/dev/null 2>"$work/err" ||
            fail "$(basename "$preset") on $(basename "$raw"): $(head -1 "$work/err")"
    done
done

# --- each editor preset makes a visible difference on the daylight sample --------------------------------
"$CLI" develop --half "$sample" "$work/auto.png" >/dev/null
mean_of() { convert "$1" -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] %[fx:standard_deviation]\n' info:; }
for preset in "${editor_presets[@]}"; do
    out="$work/IMG_5952.CR2.$(basename "$preset" .dkpf).png"
    # Share of pixels that differ from the automatic development by more than 4 % of full scale.
    changed=$(compare -metric AE -fuzz 4% "$work/auto.png" "$out" null: 2>&1 || true)
    total=$(identify -format '%w %h' "$out" | awk '{ print $1 * $2 }')
    awk -v c="$changed" -v t="$total" 'BEGIN { exit !(c * 10 > t) }' ||
        fail "$(basename "$preset") changes only $changed of $total pixels"
done
# The black-and-white preset has no colour left.
saturation=$(convert "$work/IMG_5952.CR2.20_bw.png" -colorspace HSL -channel G -separate -format '%[fx:mean]' info:)
awk -v s="$saturation" 'BEGIN { exit !(s < 0.01) }' || fail "black-and-white preset keeps saturation $saturation"
# Warm has more red against blue than cool.
read -r wr _ wb _ < <(mean_of "$work/IMG_5952.CR2.40_warm.png")
read -r cr _ cb _ < <(mean_of "$work/IMG_5952.CR2.50_cool.png")
awk -v a="$wr" -v b="$wb" -v c="$cr" -v d="$cb" 'BEGIN { exit !(a - b > c - d + 0.05) }' ||
    fail "warm (R $wr B $wb) is not warmer than cool (R $cr B $cb)"

# --- every save preset --------------------------------------------------------------------------------
# On a copy, so that nothing the converter keeps beside a photograph lands in the samples folder.
mkdir -p "$work/photos"
cp "$sample" "$work/photos/"
for preset in "${save_presets[@]}"; do
    name=$(basename "$preset" .dkpf)
    "$CLI" convert --auto --save-preset "$preset" --out "$work/saved-$name" "$work/photos/IMG_5952.CR2" >/dev/null 2>"$work/err" ||
        fail "$name: $(head -1 "$work/err")"
done
web=("$work"/saved-10_web/*)
[[ ${#web[@]} == 1 ]] || fail "web preset wrote ${#web[@]} files"
[[ "$(identify -format '%m %w %h' "${web[0]}" 2>/dev/null)" == "JPEG 2048 1365" ]] ||
    fail "web preset image: $(identify "${web[0]}" 2>&1)"
size=$(stat -c %s "${web[0]}")
((size < 1000000)) || fail "web preset file is $size bytes, not under 1 MB"
for pair in "20_jpeg_full JPEG 3522 2348" "30_tiff_print TIFF 3522 2348" "40_png_edit PNG 3522 2348"; do
    read -r name format w h <<<"$pair"
    files=("$work/saved-$name"/*)
    [[ ${#files[@]} == 1 && "$(identify -format '%m %w %h' "${files[0]}" 2>/dev/null)" == "$format $w $h" ]] ||
        fail "$name wrote: $(identify "${files[@]}" 2>&1 | head -1)"
done

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "OK"

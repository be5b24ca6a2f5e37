#!/usr/bin/env bash
# The shooting data and the colour profile of converted photographs, read back by exiftool: every
# camera sample's JPEG and TIFF carry the RAW's own capture time, exposure, lens and serial
# number, upright and without the maker's notes or thumbnails; JPEG, PNG and TIFF carry sRGB.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
CLI=${DRAVIK_CLI:?DRAVIK_CLI not set}
SAMPLES=${DRAVIK_SAMPLES_DIR:-${DRAVIK_SAMPLES_DEFAULT:-}}
e2e_require_tools exiftool
samples=()
for f in IMG_5952.CR2 RAW_CANON_D30_SRGB.CRW RAW_KODAK_DC50.KDC RAW_KODAK_C330_FORMAT_NONE_YRGB.raw \
    canon_eos_6d.dng colorchart.dng; do
  [ -f "$SAMPLES/$f" ] && samples+=("$SAMPLES/$f")
done
[ ${#samples[@]} -gt 0 ] || e2e_skip "no camera samples in '$SAMPLES' (set DRAVIK_SAMPLES_DIR)"

WORK=$(mktemp -d); trap 'rm -rf "$WORK"' EXIT
fails=0
check() { # check "what" command...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; fails=$((fails + 1)); fi
}
# "GROUP VALUE" of a tag as exiftool reads it (numbers as numbers); empty when absent.
tag_of() { exiftool -s3 -G1 -n "-$2" "$1" 2>/dev/null | head -n 1; }
value_of() { exiftool -s3 -n "-$2" "$1" 2>/dev/null | head -n 1; }
# Same text, or numbers within 0.5 % (a fraction written anew may round its last digit).
same_value() {
  [ "$1" = "$2" ] && return 0
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a !~ /^-?[0-9.e+-]+$/ || b !~ /^-?[0-9.e+-]+$/) exit 1
    d = a - b; if (d < 0) d = -d; m = a < 0 ? -a : a
    exit !(d <= 0.005 * m) }'
}

"$CLI" convert --auto --format jpg --out "$WORK/jpg" --jobs 2 "${samples[@]}" >/dev/null 2>&1
"$CLI" convert --auto --format tif --out "$WORK/tif" --jobs 2 "${samples[@]}" >/dev/null 2>&1

# Tags the output must carry whenever the RAW file holds them (in its EXIF or its maker notes);
# Make, Model, ISO and FocalLength are the fields written since the first version.
copied_tags=(DateTimeOriginal CreateDate SubSecTimeOriginal OffsetTime ExposureTime FNumber ExposureProgram
  ExposureCompensation Flash FocalLengthIn35mmFormat LensModel LensSerialNumber Copyright Make Model ISO FocalLength)
for raw in "${samples[@]}"; do
  name=$(basename "${raw%.*}")
  for out in "$WORK/jpg/$name.jpg" "$WORK/tif/$name.tif"; do
    what="$name.${out##*.}"
    [ -f "$out" ] || { check "$what written" false; continue; }
    for tag in "${copied_tags[@]}"; do
      read -r group want <<<"$(tag_of "$raw" "$tag")"
      # Unset values: an empty text, or 0 where 0 means "not recorded".
      [ -n "${want:-}" ] && [ "$want" != "0" ] || continue
      got=$(value_of "$out" "$tag")
      check "$what: $tag $want (RAW's $group)" same_value "$want" "$got"
    done
    check "$what: upright (Orientation 1)" [ "$(value_of "$out" Orientation)" = "1" ]
    check "$what: made by Dravik 2.0" [ "$(value_of "$out" Software)" = "Dravik 2.0" ]
    check "$what: no maker notes" [ -z "$(exiftool -s3 -MakerNotes:all -EXIF:MakerNoteUnknown "$out")" ]
    check "$what: no thumbnail" [ -z "$(exiftool -s3 -IFD1:all -ThumbnailImage -PreviewImage "$out")" ]
    check "$what: a well-formed file" [ "$(exiftool -s3 -validate "$out")" = "OK" ]
    artist=$(exiftool -s3 -Artist -OwnerName "$raw" | head -n 1)
    [ "$artist" = "unknown" ] && check "$what: no artist for an unset owner" [ -z "$(value_of "$out" Artist)" ]
  done
  jpeg="$WORK/jpg/$name.jpg"
  [ -f "$jpeg" ] && check "$name.jpg: EXIF pixel size is the written size" \
    [ "$(value_of "$jpeg" ExifImageWidth)x$(value_of "$jpeg" ExifImageHeight)" = "$(value_of "$jpeg" ImageSize | tr ' ' x)" ]
done

# The body's serial number, from the EXIF of the DNG and from the maker notes of the CR2.
for name in IMG_5952 canon_eos_6d; do
  raw=$(ls "$SAMPLES/$name".* 2>/dev/null | head -n 1)
  [ -n "$raw" ] && [ -f "$WORK/jpg/$name.jpg" ] || continue
  check "$name: body serial number" [ "$(value_of "$WORK/jpg/$name.jpg" SerialNumber)" = "$(value_of "$raw" SerialNumber)" ]
done

# A photograph the camera recorded turned: the written pixels are upright and say so.
dng=$SAMPLES/canon_eos_6d.dng
if [ -f "$dng" ]; then
  cp "$dng" "$WORK/turned.dng"
  exiftool -q -overwrite_original -IFD0:Orientation#=6 "$WORK/turned.dng"
  "$CLI" convert --auto --format jpg --out "$WORK/turned" "$WORK/turned.dng" >/dev/null 2>&1
  "$CLI" convert --auto --format tif --out "$WORK/turned" "$WORK/turned.dng" >/dev/null 2>&1
  for out in "$WORK/turned/turned.jpg" "$WORK/turned/turned.tif"; do
    check "turned ${out##*.}: Orientation 1" [ "$(value_of "$out" Orientation)" = "1" ]
    check "turned ${out##*.}: portrait pixels" [ "$(value_of "$out" ImageHeight)" -gt "$(value_of "$out" ImageWidth)" ]
  done
fi

# --no-exif: no shooting data at all; the profile stays.
"$CLI" convert --auto --no-exif --format jpg --out "$WORK/none" "${samples[0]}" >/dev/null 2>&1
"$CLI" convert --auto --no-exif --format tif --out "$WORK/none" "${samples[0]}" >/dev/null 2>&1
for out in "$WORK"/none/*; do
  check "--no-exif ${out##*.}: no EXIF tags" \
    [ -z "$(exiftool -s3 -ExifIFD:all -GPS:all -Make -Model -Software -ModifyDate "$out")" ]
done

# The sRGB profile in every format that can carry one.
"$CLI" convert --auto --format png --out "$WORK/png" "${samples[0]}" >/dev/null 2>&1
for out in "$WORK"/jpg/* "$WORK"/tif/* "$WORK"/png/* "$WORK"/none/*; do
  check "$(basename "$out"): sRGB profile" bash -c '[[ "$(exiftool -s3 -ICC_Profile:ProfileDescription "$1")" == *sRGB* ]]' _ "$out"
done

[ $fails -eq 0 ] && echo "exif and profile: OK"
exit $((fails > 0))

#!/usr/bin/env bash
# dravik-cli convert end to end: formats, EXIF, numbered names, --jobs equivalence,
# failures, exit codes and Ctrl+C.
set -u
CLI=${DRAVIK_CLI:?DRAVIK_CLI not set}
SAMPLES=${DRAVIK_SAMPLES_DIR:-${DRAVIK_SAMPLES_DEFAULT:-}}
for f in RAW_CANON_D30_SRGB.CRW canon_eos_6d.dng RAW_KODAK_DC50.KDC; do
  if [ ! -f "$SAMPLES/$f" ]; then echo "SKIP: sample $f not found in '$SAMPLES' (set DRAVIK_SAMPLES_DIR)"; exit 0; fi
done
HAVE_EXIFTOOL=1; command -v exiftool >/dev/null || HAVE_EXIFTOOL=0
HAVE_DJPEG=1; command -v djpeg >/dev/null || HAVE_DJPEG=0

WORK=$(mktemp -d); trap 'rm -rf "$WORK"' EXIT
fails=0
check() { # check "what" command...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; fails=$((fails + 1)); fi
}
exif_tag() { exiftool -s3 -n "-$2" "$1" 2>/dev/null; }
is_jpeg() { [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = "ffd8" ]; }

SRC=$WORK/src; mkdir -p "$SRC"
for f in RAW_CANON_D30_SRGB.CRW canon_eos_6d.dng RAW_KODAK_DC50.KDC; do ln -s "$SAMPLES/$f" "$SRC/$f"; done
echo "this is not a photograph" > "$SRC/notes.CR2"

# 1. Three photographs and one non-RAW file: three JPEGs, the fourth reported, exit 1.
OUT=$WORK/out1
"$CLI" convert --auto --format jpg --quality 90 --out "$OUT" --jobs 2 \
  "$SRC/RAW_CANON_D30_SRGB.CRW" "$SRC/notes.CR2" "$SRC/canon_eos_6d.dng" "$SRC/RAW_KODAK_DC50.KDC" 2>"$WORK/log1"
rc=$?
check "non-RAW input gives exit status 1" [ $rc -eq 1 ]
check "three JPEG files written" [ "$(ls "$OUT" | wc -l)" -eq 3 ]
for n in RAW_CANON_D30_SRGB canon_eos_6d RAW_KODAK_DC50; do
  check "$n.jpg is a JPEG" is_jpeg "$OUT/$n.jpg"
done
check "one progress line per file when stderr is not a terminal" [ "$(grep -c '^\[[0-9]/4\]' "$WORK/log1")" -eq 4 ]
check "the non-RAW file is named as skipped" grep -q 'notes.CR2: skipped' "$WORK/log1"
check "summary line" grep -q 'Converted 4 of 4 files: 3 written, 1 skipped, 0 failed' "$WORK/log1"
check "no temporary files left" [ -z "$(find "$OUT" -name '*.part')" ]

# 2. EXIF: on by default, off with --no-exif.
if [ $HAVE_EXIFTOOL -eq 1 ]; then
  check "EXIF Make written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" Make)" = "Canon" ]
  check "EXIF ISO written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" ISO)" = "100" ]
  check "EXIF FocalLength written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" FocalLength)" = "100" ]
  check "EXIF date written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" ModifyDate)" = "2002:11:24 15:11:22" ]
  OUTN=$WORK/out-noexif
  "$CLI" convert --auto --format tif --no-exif --out "$OUTN" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
  check "--no-exif TIFF has no Make" [ -z "$(exif_tag "$OUTN/RAW_KODAK_DC50.tif" Make)" ]
  check "TIFF is LZW" [ "$(exif_tag "$OUTN/RAW_KODAK_DC50.tif" Compression)" = "5" ]
fi

# 3. --jobs 1 and --jobs 2 give the same bytes.
"$CLI" convert --auto --format jpg --out "$WORK/j1" --jobs 1 "$SRC"/*.CRW "$SRC"/*.dng "$SRC"/*.KDC 2>/dev/null
"$CLI" convert --auto --format jpg --out "$WORK/j2" --jobs 2 "$SRC"/*.CRW "$SRC"/*.dng "$SRC"/*.KDC 2>/dev/null
check "--jobs 2 writes the same files as --jobs 1" diff -r "$WORK/j1" "$WORK/j2"

# 4. An existing output is never replaced: the new one is numbered.
cp "$WORK/j1/RAW_KODAK_DC50.jpg" "$WORK/keep.jpg"
"$CLI" convert --auto --format jpg --quality 50 --out "$WORK/j1" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
check "existing file untouched" cmp -s "$WORK/keep.jpg" "$WORK/j1/RAW_KODAK_DC50.jpg"
check "new file numbered (1)" is_jpeg "$WORK/j1/RAW_KODAK_DC50(1).jpg"

# 5. Size limit and size options.
"$CLI" convert --auto --format jpg --limit-kb 60 --size 640x480 --out "$WORK/lim" "$SRC/RAW_CANON_D30_SRGB.CRW" 2>/dev/null
check "limit-kb output within 60 KB" [ "$(stat -c %s "$WORK/lim/RAW_CANON_D30_SRGB.jpg")" -le 61440 ]
if [ $HAVE_EXIFTOOL -eq 1 ]; then
  check "--size 640x480" [ "$(exif_tag "$WORK/lim/RAW_CANON_D30_SRGB.jpg" ImageSize)" = "640 480" ]
fi
"$CLI" convert --auto --format jpg --limit-kb 1 --out "$WORK/tiny" "$SRC/RAW_CANON_D30_SRGB.CRW" 2>"$WORK/log5"
rc=$?
check "a limit below quality 10 fails with status 1" [ $rc -eq 1 ]
check "and writes nothing" [ -z "$(ls -A "$WORK/tiny")" ]
for fmt in png bmp tif; do
  "$CLI" convert --auto --format $fmt --percent 25 --linear --out "$WORK/fmt" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
  check "$fmt written" [ -s "$WORK/fmt/RAW_KODAK_DC50.$fmt" ]
done
if [ $HAVE_EXIFTOOL -eq 1 ]; then
  check "25 per cent of 768x512" [ "$(exif_tag "$WORK/fmt/RAW_KODAK_DC50.png" ImageSize)" = "192 128" ]
fi

# 6. Bad arguments and an output folder that cannot exist: status 2, nothing written.
"$CLI" convert --format jpg --out "$WORK/x" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
check "missing development source is a usage error" [ $? -eq 2 ]
"$CLI" convert --auto --format gif --out "$WORK/x" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
check "unknown format is a usage error" [ $? -eq 2 ]
echo file > "$WORK/plain"
"$CLI" convert --auto --format jpg --out "$WORK/plain/sub" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
check "output folder under a regular file is refused" [ $? -eq 2 ]

# 7. Ctrl+C: the files in progress are finished, nothing half-written stays, status 130.
MANY=$WORK/many; mkdir -p "$MANY"
for i in $(seq -w 1 20); do ln -s "$SAMPLES/RAW_CANON_D30_SRGB.CRW" "$MANY/shot$i.CRW"; done
"$CLI" convert --auto --format jpg --out "$WORK/int" --jobs 1 "$MANY"/*.CRW 2>"$WORK/log7" &
pid=$!
for _ in $(seq 1 600); do grep -q '^\[1/20\]' "$WORK/log7" 2>/dev/null && break; sleep 0.1; done
kill -INT $pid
wait $pid
rc=$?
check "interrupted run exits with 130" [ $rc -eq 130 ]
n=$(ls "$WORK/int" | wc -l)
check "stopped early ($n of 20 written)" test "$n" -ge 1 -a "$n" -lt 20
check "no temporary files after Ctrl+C" [ -z "$(find "$WORK/int" -name '.*')" ]
if [ $HAVE_DJPEG -eq 1 ]; then
  for f in "$WORK/int"/*.jpg; do check "$(basename "$f") decodes completely" djpeg -outfile /dev/null "$f"; done
fi

echo "$fails failure(s)"
[ $fails -eq 0 ]

#!/usr/bin/env bash
# dravik-cli convert end to end: formats, EXIF, numbered names, --jobs equivalence,
# failures, exit codes and Ctrl+C.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
CLI=${DRAVIK_CLI:?DRAVIK_CLI not set}
SAMPLES=${DRAVIK_SAMPLES_DIR:-${DRAVIK_SAMPLES_DEFAULT:-}}
for f in RAW_CANON_D30_SRGB.CRW canon_eos_6d.dng RAW_KODAK_DC50.KDC; do
  [ -f "$SAMPLES/$f" ] || e2e_skip "sample $f not found in '$SAMPLES' (set DRAVIK_SAMPLES_DIR)"
done
e2e_require_tools exiftool djpeg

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
check "EXIF Make written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" Make)" = "Canon" ]
check "EXIF ISO written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" ISO)" = "100" ]
check "EXIF FocalLength written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" FocalLength)" = "100" ]
check "EXIF date written" [ "$(exif_tag "$OUT/RAW_CANON_D30_SRGB.jpg" ModifyDate)" = "2002:11:24 15:11:22" ]
OUTN=$WORK/out-noexif
"$CLI" convert --auto --format tif --no-exif --out "$OUTN" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
check "--no-exif TIFF has no Make" [ -z "$(exif_tag "$OUTN/RAW_KODAK_DC50.tif" Make)" ]
check "TIFF is LZW" [ "$(exif_tag "$OUTN/RAW_KODAK_DC50.tif" Compression)" = "5" ]

# 3. --jobs 1 and --jobs 2 give the same bytes.
"$CLI" convert --auto --format jpg --out "$WORK/j1" --jobs 1 "$SRC"/*.CRW "$SRC"/*.dng "$SRC"/*.KDC 2>"$WORK/log3"
check "a fully successful run exits with 0" [ $? -eq 0 ]
check "and says so" grep -q 'Converted 3 of 3 files: 3 written, 0 skipped, 0 failed' "$WORK/log3"
"$CLI" convert --auto --format jpg --out "$WORK/j2" --jobs 2 "$SRC"/*.CRW "$SRC"/*.dng "$SRC"/*.KDC 2>/dev/null
check "so does one with --jobs 2" [ $? -eq 0 ]
check "--jobs 2 writes the same files as --jobs 1" diff -r "$WORK/j1" "$WORK/j2"

# 4. An existing output is never replaced: the new one is numbered.
cp "$WORK/j1/RAW_KODAK_DC50.jpg" "$WORK/keep.jpg"
"$CLI" convert --auto --format jpg --quality 50 --out "$WORK/j1" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
check "converting beside an existing file exits with 0" [ $? -eq 0 ]
check "existing file untouched" cmp -s "$WORK/keep.jpg" "$WORK/j1/RAW_KODAK_DC50.jpg"
check "new file numbered (1)" is_jpeg "$WORK/j1/RAW_KODAK_DC50(1).jpg"

# 5. Size limit and size options.
"$CLI" convert --auto --format jpg --limit-kb 60 --size 640x480 --out "$WORK/lim" "$SRC/RAW_CANON_D30_SRGB.CRW" 2>/dev/null
check "limit-kb output within 60 KB" [ "$(stat -c %s "$WORK/lim/RAW_CANON_D30_SRGB.jpg")" -le 61440 ]
# --size is a box the photograph fits into with its proportions: 2176x1448 gives 640x426.
check "--size 640x480 fits the box" [ "$(exif_tag "$WORK/lim/RAW_CANON_D30_SRGB.jpg" ImageSize)" = "640 426" ]
# The limit counts 1024 bytes to the KB and takes the highest quality of 100, 90, ..., 10 whose
# file fits: the very file --quality gives at that rung. Each rung's size first.
declare -A bytes
for q in 100 90 80 70 60 50 40 30 20 10; do
  "$CLI" convert --auto --format jpg --quality $q --size 1280x960 --out "$WORK/q$q" "$SRC/RAW_CANON_D30_SRGB.CRW" 2>/dev/null
  check "--quality $q exits with 0" [ $? -eq 0 ]
  bytes[$q]=$(stat -c %s "$WORK/q$q/RAW_CANON_D30_SRGB.jpg" 2>/dev/null || echo 0)
done
# highest_fitting LIMIT_BYTES: the rung the limit must pick, or none.
highest_fitting() {
  local q
  for q in 100 90 80 70 60 50 40 30 20 10; do
    [ "${bytes[$q]}" -le "$1" ] && { echo $q; return; }
  done
  echo none
}
# A rung whose size lies between (N - 1) * 1024 and N * 1024 bytes but above N * 1000, so that
# a limit of N KB takes it and a limit of N - 1 KB, or a KB of 1000 bytes, does not.
rung=
for q in 90 80 70 60 50 40 30 20; do
  n=$(( (bytes[$q] + 1023) / 1024 ))
  if [ $((n * 1000)) -lt "${bytes[$q]}" ] && [ "$(highest_fitting $((n * 1024)))" = "$q" ]; then rung=$q; break; fi
done
check "a rung tells a KB of 1024 bytes from one of 1000 (sizes: ${bytes[*]})" [ -n "$rung" ]
if [ -n "$rung" ]; then
  n=$(( (bytes[$rung] + 1023) / 1024 ))
  for kb in $n $((n - 1)); do
    want=$(highest_fitting $((kb * 1024)))
    "$CLI" convert --auto --format jpg --limit-kb $kb --size 1280x960 --out "$WORK/kb$kb" "$SRC/RAW_CANON_D30_SRGB.CRW" 2>/dev/null
    check "--limit-kb $kb exits with 0" [ $? -eq 0 ]
    check "--limit-kb $kb picks quality $want (${bytes[$want]} bytes; the rung above: ${bytes[$((want + 10))]:-none})" \
      cmp -s "$WORK/kb$kb/RAW_CANON_D30_SRGB.jpg" "$WORK/q$want/RAW_CANON_D30_SRGB.jpg"
  done
fi
"$CLI" convert --auto --format jpg --limit-kb 1 --out "$WORK/tiny" "$SRC/RAW_CANON_D30_SRGB.CRW" 2>"$WORK/log5"
rc=$?
check "a limit below quality 10 fails with status 1" [ $rc -eq 1 ]
check "and writes nothing" [ -z "$(ls -A "$WORK/tiny")" ]
for fmt in png bmp tif; do
  "$CLI" convert --auto --format $fmt --percent 25 --linear --out "$WORK/fmt" "$SRC/RAW_KODAK_DC50.KDC" 2>/dev/null
  check "$fmt written" [ -s "$WORK/fmt/RAW_KODAK_DC50.$fmt" ]
done
check "25 per cent of 768x512" [ "$(exif_tag "$WORK/fmt/RAW_KODAK_DC50.png" ImageSize)" = "192 128" ]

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
for f in "$WORK/int"/*.jpg; do check "$(basename "$f") decodes completely" djpeg -outfile /dev/null "$f"; done

echo "$fails failure(s)"
[ $fails -eq 0 ]

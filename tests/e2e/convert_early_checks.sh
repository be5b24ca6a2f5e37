#!/usr/bin/env bash
# dravik-cli convert: an output folder that cannot take files is refused once, before any
# photograph is developed; a skipped file is named with the decoder's own reason.
set -u
CLI=${DRAVIK_CLI:?DRAVIK_CLI not set}
SAMPLES=${DRAVIK_SAMPLES_DIR:-${DRAVIK_SAMPLES_DEFAULT:-}}
sample=$SAMPLES/RAW_KODAK_DC50.KDC
if [ ! -f "$sample" ]; then echo "SKIP: sample $sample not found (set DRAVIK_SAMPLES_DIR)"; exit 77; fi

WORK=$(mktemp -d); trap 'rm -rf "$WORK"' EXIT
fails=0
check() { # check "what" command...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; fails=$((fails + 1)); fi
}
for i in 1 2 3; do ln -s "$sample" "$WORK/p$i.KDC"; done

# 1. /proc refuses new files even to root: status 2, the folder and the cause named, no file touched.
"$CLI" convert --auto --format jpg --out /proc/sys --jobs 1 "$WORK"/p*.KDC 2>"$WORK/log1"
rc=$?
cat "$WORK/log1"
check "unwritable output folder gives status 2" [ $rc -eq 2 ]
check "the message names the folder and the cause" grep -q 'Cannot write into the output folder "/proc/sys": ' "$WORK/log1"
check "no photograph was developed first" bash -c "! grep -q 'p[123].KDC' '$WORK/log1'"

# 2. A file LibRaw does not know: skipped, with LibRaw's reason after the file's name.
head -c 4096 /dev/urandom > "$WORK/noise.CR2"
"$CLI" convert --auto --format jpg --out "$WORK/out" "$WORK/noise.CR2" "$WORK/p1.KDC" 2>"$WORK/log2"
rc=$?
cat "$WORK/log2"
check "a skipped file gives status 1" [ $rc -eq 1 ]
check "the skipped file is named with the decoder's reason" \
  grep -q "noise.CR2: skipped, .*noise.CR2 (Unsupported file format or not RAW file)" "$WORK/log2"
check "the photograph beside it is written" [ -s "$WORK/out/p1.jpg" ]

[ $fails -eq 0 ] && echo "all passed" || echo "$fails failed"
[ $fails -eq 0 ]

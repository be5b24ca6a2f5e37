#!/usr/bin/env bash
# dravik-cli convert --shard and --files-from: every split of a list into shards writes, all shards
# together, the very files of one run (numbered names of colliding outputs included), no file twice;
# lists from a file or standard input with blank lines, CRLF and a missing entry; workers sized to
# the memory given.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

e2e_start RAW_KODAK_DC50.KDC
for f in canon_eos_6d.dng RAW_KODAK_C330_FORMAT_NONE_YRGB.raw; do
  [[ -f "$SAMPLES/$f" ]] || e2e_skip "sample $SAMPLES/$f not found; set DRAVIK_SAMPLES_DIR"
done
kdc=$SAMPLES/RAW_KODAK_DC50.KDC dng=$SAMPLES/canon_eos_6d.dng yrgb=$SAMPLES/RAW_KODAK_C330_FORMAT_NONE_YRGB.raw

# Two folders. LibRaw reads the kind of a file from its content, so any sample can take any name:
# the same name in both folders, names differing only by case, and plain names to spread.
src=$work/src
mkdir -p "$src/A" "$src/B"
list=$work/list.txt
add() { ln -s "$2" "$src/$1"; echo "$src/$1" >>"$list"; }
add A/first.KDC "$kdc"      # folder A comes first in the list...
add B/Shot.KDC "$dng"       # ...but a shard without first.KDC meets B's Shot before A's
add A/Shot.KDC "$yrgb"
add A/shot.kdc "$kdc"       # differs from A/Shot.KDC by case only
add B/SHOT.dng "$kdc"       # another extension, the same output name
for i in 1 2 3 4 5 6; do add "A/p$i.KDC" "$kdc"; done
add B/p9.raw "$dng"
total=$(wc -l <"$list")

"$CLI" convert --auto --format jpg --jobs 2 --out "$work/one" --files-from "$list" 2>"$work/one.log" ||
  fail "the unsharded run: $(tail -n 2 "$work/one.log")"
[[ $(ls "$work/one" | wc -l) -eq $total ]] || fail "the unsharded run wrote $(ls "$work/one" | wc -l) of $total files"
[[ $(ls "$work/one" | grep -ci '^shot') -eq 4 ]] || fail "four outputs named after Shot: $(ls "$work/one" | tr '\n' ' ')"

for n in 1 2 3 7; do
  out=$work/shards$n
  : >"$work/written$n"
  busy=0
  for ((k = 0; k < n; k++)); do
    "$CLI" convert --auto --format jpg --out "$out" --shard "$k/$n" --files-from "$list" 2>"$work/s$n-$k.log" ||
      fail "N=$n shard $k exits with $?: $(tail -n 2 "$work/s$n-$k.log")"
    sed -n 's/.* -> //p' "$work/s$n-$k.log" >>"$work/written$n"
    grep -q "^Converting 0 files" "$work/s$n-$k.log" || busy=$((busy + 1))
  done
  diff -r "$work/one" "$out" >"$work/diff$n" || fail "N=$n: the shards' outputs differ from one run: $(head -c 400 "$work/diff$n")"
  [[ $(wc -l <"$work/written$n") -eq $total ]] || fail "N=$n: $(wc -l <"$work/written$n") files written, $total expected"
  [[ -z $(sort "$work/written$n" | uniq -d) ]] || fail "N=$n: written twice: $(sort "$work/written$n" | uniq -d)"
  [[ $n -eq 1 || $busy -ge 2 ]] || fail "N=$n: only $busy shard(s) got files; the split shows nothing"
done
# Colliding outputs stay in one shard.
shot_shards=$(grep -il 'shot\.\(kdc\|dng\) ->' "$work"/s7-*.log | wc -l)
[[ $shot_shards -eq 1 ]] || fail "the four Shot files went to $shot_shards of 7 shards"

# Shard numbers out of range are refused before anything is converted.
for bad in 3/3 -1/2 1 2/0 a/b; do
  "$CLI" convert --auto --format jpg --out "$work/bad" --shard "$bad" "$kdc" 2>/dev/null
  rc=$?
  [[ $rc -eq 2 ]] || fail "--shard $bad exits with $rc, not 2"
done
[[ ! -e $work/bad ]] || fail "a refused --shard created the output folder"

# --files-from: standard input with CRLF line ends, blank lines and a missing entry; the missing
# file is named, the others are written and the run ends with status 1.
printf '%s\r\n\r\n\n%s\r\n  \n%s\n' "$src/A/first.KDC" "$src/A/gone.KDC" "$src/B/p9.raw" |
  "$CLI" convert --auto --format jpg --out "$work/stdin" --files-from - 2>"$work/stdin.log"
rc=$?
[[ $rc -eq 1 ]] || fail "a list with a missing file exits with $rc, not 1"
grep -q 'gone.KDC' "$work/stdin.log" || fail "the missing file is not named: $(cat "$work/stdin.log")"
[[ "$(ls "$work/stdin" | tr '\n' ' ')" == "first.jpg p9.jpg " ]] || fail "from standard input: $(ls "$work/stdin" | tr '\n' ' ')"
cmp -s "$work/stdin/first.jpg" "$work/one/first.jpg" || fail "a name read with CRLF gives another picture"
grep -q 'Converted 3 of 3 files: 2 written' "$work/stdin.log" || fail "summary: $(tail -n 1 "$work/stdin.log")"
# A file of a folder that does not exist is named too.
printf '%s\n' "$work/no-such-folder/x.KDC" "$src/A/p1.KDC" |
  "$CLI" convert --auto --format jpg --out "$work/nofolder" --files-from - 2>"$work/nofolder.log"
rc=$?
[[ $rc -eq 1 ]] || fail "a file of a missing folder: exit $rc, not 1"
grep -q 'no-such-folder/x.KDC: not converted' "$work/nofolder.log" || fail "the file of a missing folder is not named: $(cat "$work/nofolder.log")"
[[ -f "$work/nofolder/p1.jpg" ]] || fail "the other file of the list was not written"
# A list file and arguments together: arguments first, then the list.
printf '%s\n' "$src/A/p2.KDC" >"$work/short.txt"
"$CLI" convert --auto --format jpg --out "$work/both" --files-from "$work/short.txt" "$src/A/p1.KDC" 2>/dev/null ||
  fail "a list beside arguments"
[[ "$(ls "$work/both" | tr '\n' ' ')" == "p1.jpg p2.jpg " ]] || fail "list and arguments: $(ls "$work/both" | tr '\n' ' ')"
# A list that cannot be read, or names nothing, stops the command.
for bad in "$work/no-such-list" "$work"; do
  "$CLI" convert --auto --format jpg --out "$work/bad" --files-from "$bad" 2>"$work/bad.log"
  rc=$?
  [[ $rc -eq 2 ]] || fail "--files-from $bad exits with $rc, not 2"
  grep -q "cannot read the list" "$work/bad.log" || fail "--files-from $bad: $(head -n 1 "$work/bad.log")"
done
printf '\n\r\n' | "$CLI" convert --auto --format jpg --out "$work/bad" --files-from - 2>"$work/bad.log"
[[ $? -eq 2 ]] && grep -q "no files given" "$work/bad.log" || fail "an empty list: $(head -n 1 "$work/bad.log")"

# Workers sized to memory: room for one development of these photographs gives one job; an
# explicit --jobs is kept with a warning; enough room gives as many as cores and files allow.
"$CLI" convert --auto --format jpg --out "$work/m1" --memory 16 "$src"/A/p*.KDC 2>"$work/m1.log" ||
  fail "a run with 16 MB: $(tail -n 1 "$work/m1.log")"
grep -q '^Converting 6 files with 1 job;' "$work/m1.log" || fail "16 MB: $(head -n 1 "$work/m1.log")"
"$CLI" convert --auto --format jpg --out "$work/m2" --memory 16 --jobs 2 "$src"/A/p*.KDC 2>"$work/m2.log" ||
  fail "an explicit --jobs beyond the memory: $(tail -n 1 "$work/m2.log")"
grep -q 'warning: --jobs 2 may not fit into memory' "$work/m2.log" || fail "no warning: $(head -n 1 "$work/m2.log")"
grep -q '^Converting 6 files with 2 jobs;' "$work/m2.log" || fail "--jobs 2 not kept: $(sed -n 2p "$work/m2.log")"
cores=$(nproc)
"$CLI" convert --auto --format jpg --out "$work/m3" --memory 4096 "$src"/A/p*.KDC 2>"$work/m3.log" ||
  fail "a run with 4 GB: $(tail -n 1 "$work/m3.log")"
grep -q "^Converting 6 files with $((cores < 6 ? cores : 6)) job" "$work/m3.log" || fail "4 GB: $(head -n 1 "$work/m3.log")"
! grep -q warning "$work/m3.log" || fail "a warning where everything fits"
diff -r "$work/m1" "$work/m3" >/dev/null || fail "the number of jobs changed the files written"

[[ $failures -eq 0 ]] || { echo "$failures failure(s)"; exit 1; }
echo "all shard and list checks passed"

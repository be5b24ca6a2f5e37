#!/usr/bin/env bash
# dravik-cli on awkward input: file names beginning with dashes after "--", a picture cut short
# (developed with a warning), and refused files whose message names the file and the real cause.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

e2e_start canon_eos_6d.dng
cd "$work"

# --- "--" ends the options -----------------------------------------------------------------------
cp "$sample" ./--dash.dng
"$CLI" info -- --dash.dng >info.json || fail "info -- --dash.dng"
grep -q '"file": "--dash.dng"' info.json || fail "info did not read --dash.dng"
"$CLI" thumb -- --dash.dng thumb.png || fail "thumb -- --dash.dng"
[[ -s thumb.png ]] || fail "thumb wrote nothing"
"$CLI" develop --half -- --dash.dng developed.png || fail "develop --half -- --dash.dng"
[[ -s developed.png ]] || fail "develop wrote nothing"
if "$CLI" info --dash.dng >/dev/null 2>&1; then fail "info took --dash.dng for a file without --"; fi
if "$CLI" develop -- --half --dash.dng x.png >/dev/null 2>&1; then fail "develop read an option after --"; fi

# --- a picture cut short: developed, with a warning naming the file --------------------------------
size=$(stat -c %s "$sample")
head -c $((size * 97 / 100)) "$sample" >cut.dng
"$CLI" develop --half cut.dng cut.png 2>cut.err || fail "develop of a cut file failed: $(cat cut.err)"
grep -q 'warning: cut.dng: the file is damaged; part of the picture is missing' cut.err ||
    fail "no warning for a cut file: $(cat cut.err)"
"$CLI" develop --half "$sample" whole.png 2>whole.err || fail "develop of the whole file"
[[ ! -s whole.err ]] || fail "a whole file gave: $(cat whole.err)"

# --- refused files say which and why --------------------------------------------------------------
: >empty.dng
ln -s loop-b.dng loop-a.dng
ln -s loop-a.dng loop-b.dng
mkfifo fifo.dng
mkdir folder.CR2
check_refusal() {
    local file=$1 cause=$2 err status=0
    err=$("$CLI" info "$file" 2>&1 >/dev/null) || status=$?
    [[ $status -eq 1 ]] || fail "info $file exited $status"
    [[ "$err" == *"$file"* && "$err" == *"$cause"* ]] || fail "info $file said: $err"
}
check_refusal empty.dng "the file is empty, 0 bytes"
check_refusal loop-a.dng "Too many levels of symbolic links"
check_refusal missing.dng "No such file or directory"
check_refusal fifo.dng "not a regular file"
check_refusal folder.CR2 "a folder, not a file"

[[ $failures -eq 0 ]] || exit 1
echo "PASS"

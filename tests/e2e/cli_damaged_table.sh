#!/usr/bin/env bash
# dravik-cli over the damaged-file table (tests/fixtures/DamagedFiles.h, written by the
# dravik_damaged_files tool): a refused file exits 1 naming the file, a partial one is developed
# with the warning, a whole one is developed without a word. Rows made from absent camera samples
# are left out by the tool; the synthetic rows always run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

CLI=${DRAVIK_CLI:?DRAVIK_CLI is not set}
TOOL=${DRAVIK_BIN_DIR:?DRAVIK_BIN_DIR is not set}/dravik_damaged_files
[[ -x "$TOOL" ]] || { echo "FAIL: $TOOL is not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cd "$work"

"$TOOL" table >table.tsv || fail "the table could not be written"
declare -A counts=([refused]=0 [partial]=0 [whole]=0)
while IFS=$'\t' read -r name expected what; do
    status=0
    err=$("$CLI" develop --half "table/$name" out.png 2>&1) || status=$?
    if [[ $status -ne 0 ]]; then
        got=refused
        [[ $status -eq 1 && "$err" == "dravik-cli: "*"table/$name"* ]] || fail "$name ($what): exit $status, said: $err"
    elif [[ "$err" == *"warning: table/$name: the file is damaged; part of the picture is missing"* ]]; then
        got=partial
    else
        got=whole
        [[ -z "$err" ]] || fail "$name ($what): a whole file gave: $err"
    fi
    [[ $got == refused || -s out.png ]] || fail "$name ($what): nothing written"
    [[ $got != refused || ! -e out.png ]] || fail "$name ($what): refused, yet out.png was written"
    rm -f out.png
    counts[$got]=$((counts[$got] + 1))
    [[ $got == "$expected" ]] || fail "$name ($what): $got, expected $expected"
done <table.tsv
echo "figures: refused ${counts[refused]}, partial ${counts[partial]}, whole ${counts[whole]}"
[[ $((counts[refused] + counts[partial] + counts[whole])) -ge 11 ]] || fail "the synthetic rows are missing"

[[ $failures -eq 0 ]] || exit 1
echo "PASS"

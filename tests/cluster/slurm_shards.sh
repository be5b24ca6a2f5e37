#!/usr/bin/env bash
# The cluster recipe on a real scheduler: a private single-node Slurm (slurm-fixture.sh) runs
# scripts/slurm/convert-array.sh with 4 shards over the samples and colliding copies of them; the
# shared output folder must hold, byte for byte, what one unsharded run writes. Where the cluster
# cannot start on this machine the test is skipped with the reason, never passed.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/lib/common.bash"
e2e_start RAW_KODAK_DC50.KDC
cluster=${DRAVIK_SLURM_DIR:?DRAVIK_SLURM_DIR is not set}
recipe=${DRAVIK_SOURCE_DIR:?DRAVIK_SOURCE_DIR is not set}/scripts/slurm/convert-array.sh

trap 'bash "$here/slurm-fixture.sh" stop "$cluster"; rm -rf "$work"' EXIT
bash "$here/slurm-fixture.sh" start "$cluster" 2>"$work/fixture.err"
rc=$?
[[ $rc -eq 3 ]] && e2e_skip "no private cluster on this machine: $(tail -n 1 "$work/fixture.err")"
[[ $rc -eq 0 ]] || { echo "FAIL: the cluster fixture failed ($rc):"; cat "$work/fixture.err"; exit 1; }
source "$cluster/env"

# Every sample, and in a second folder copies under the same names: outputs to be numbered.
mkdir -p "$work/A" "$work/B"
: >"$work/list"
for f in "$SAMPLES"/*; do
  case $f in *.md) continue ;; esac
  ln -s "$f" "$work/A/$(basename "$f")"
  echo "$work/A/$(basename "$f")" >>"$work/list"
done
for f in RAW_KODAK_DC50.KDC canon_eos_6d.dng RAW_KODAK_C330_FORMAT_NONE_YRGB.raw; do
  [[ -f "$SAMPLES/$f" ]] || continue
  ln -s "$SAMPLES/$f" "$work/B/$f"
  echo "$work/B/$f" >>"$work/list"
done
total=$(wc -l <"$work/list")

"$CLI" convert --auto --format jpg --jobs 2 --files-from "$work/list" --out "$work/one" 2>"$work/one.log" ||
  fail "the unsharded run: $(tail -n 1 "$work/one.log")"

bash "$recipe" --shards 4 --list "$work/list" --out "$work/shared" --logs "$work/logs" --cli "$CLI" --wait \
  --time=10 -- --auto --format jpg >"$work/submit.log" 2>&1
rc=$?
[[ $rc -eq 0 ]] || fail "the array job ended with $rc: $(cat "$work/submit.log") $(tail -n 2 "$work"/logs/*.log 2>/dev/null)"
job=$(sed -n 's/^Submitted batch job \([0-9]*\)$/\1/p' "$work/submit.log")
[[ -n $job ]] || fail "no job submitted: $(cat "$work/submit.log")"

for k in 0 1 2 3; do
  log="$work/logs/${job}_$k.log"
  [[ -f $log ]] || { fail "no log of task $k"; continue; }
  grep -q "(shard $k/4 of $total)" "$log" || fail "task $k did not convert shard $k/4: $(head -n 1 "$log")"
done
written=$(cat "$work"/logs/*.log 2>/dev/null | sed -n 's/.* -> //p')
[[ $(echo "$written" | grep -c .) -eq $total ]] || fail "the tasks wrote $(echo "$written" | grep -c .) files, $total expected"
[[ -z $(echo "$written" | sort | uniq -d) ]] || fail "written twice: $(echo "$written" | sort | uniq -d)"
diff -r "$work/one" "$work/shared" >"$work/diff" || fail "the cluster's outputs differ from one run: $(head -c 400 "$work/diff")"
[[ $(ls "$work/one" | wc -l) -eq $total ]] || fail "one run wrote $(ls "$work/one" | wc -l) of $total files"

[[ $failures -eq 0 ]] || { echo "$failures failure(s)"; exit 1; }
echo "4 array tasks on the private cluster wrote the files of one run"

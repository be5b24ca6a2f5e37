#!/usr/bin/env bash
# Our development must equal LibRaw's own dcraw_emu, pixel for pixel, on every shared sample,
# for automatic, camera and manual white balance, half size, a turn and an exposure shift.
#
# Equivalent options, worked out from how dravik translates its parameters:
#   Gamma 0           -> gamma power 1/2.222, slope 4.5      dcraw_emu -g 2.222 4.5
#   auto / camera WB  -> manual sliders zeroed: mul 2,1,2,1   -a / -w  with  -r 2 1 2 1
#   manual -20,10,35  -> (m+100)/100+1, greens halved         -r 1.8 1.05 2.35 1.05
#   --half            -> half_size                            -h
#   --rotate 1        -> ifDeg90 = LibRaw flip 6              -t 6
#   --exposure 50 --preserve 40 -> exp_shift 4.5, exp_preser 0.4, no auto brighten
#                                                             -W -aexpo 4.5 0.4
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"

CLI=${DRAVIK_CLI:?DRAVIK_CLI is not set}
SAMPLES=${DRAVIK_SAMPLES_DIR:-${DRAVIK_SAMPLES_DEFAULT:-}}
e2e_require_tools dcraw_emu compare
raws=()
if [[ -n "$SAMPLES" && -d "$SAMPLES" ]]; then
    for raw in "$SAMPLES"/*; do
        # Not the README, nor a settings file a program may have left beside the photographs.
        [[ -f "$raw" && "$raw" != *.md && "$raw" != *.dat ]] && raws+=("$raw")
    done
fi
((${#raws[@]})) || e2e_skip "no samples in '$SAMPLES'; set DRAVIK_SAMPLES_DIR"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

modes=(
    "auto|--wb auto|-a -r 2 1 2 1"
    "camera|--wb camera|-w -r 2 1 2 1"
    "manual|--wb -20,10,35|-r 1.8 1.05 2.35 1.05"
    "half|--half --wb camera|-h -w -r 2 1 2 1"
    "rotate|--half --rotate 1 --wb -20,10,35|-h -t 6 -r 1.8 1.05 2.35 1.05"
    "exposure|--half --wb camera --exposure 50 --preserve 40|-h -w -r 2 1 2 1 -W -aexpo 4.5 0.4"
)

failures=0
checked=0
for raw in "${raws[@]}"; do
    name=$(basename "$raw")
    for mode in "${modes[@]}"; do
        IFS='|' read -r label ours theirs <<<"$mode"
        ours_out="$work/ours.ppm"
        theirs_out="$work/theirs.ppm"
        rm -f "$ours_out" "$theirs_out"
        # shellcheck disable=SC2086
        "$CLI" develop $ours "$raw" "$ours_out"
        # shellcheck disable=SC2086
        dcraw_emu -g 2.222 4.5 $theirs -Z "$theirs_out" "$raw" 2>/dev/null
        checked=$((checked + 1))
        if cmp -s "$ours_out" "$theirs_out"; then
            echo "ok   $name $label"
        else
            diff=$(compare -metric AE "$ours_out" "$theirs_out" null: 2>&1 || true)
            echo "FAIL $name $label: $diff pixels differ ($(head -c 20 "$ours_out" | sed -n 2p) vs $(head -c 20 "$theirs_out" | sed -n 2p))"
            failures=$((failures + 1))
        fi
    done
done

echo "$checked comparisons, $failures failed"
[[ $checked -gt 0 && $failures -eq 0 ]]

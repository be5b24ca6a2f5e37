#!/usr/bin/env bash
# cmake --install puts the program, its Data folder, a desktop entry and an icon where a Linux
# desktop finds them, and the program started through bin/ finds Data beside its real file.
set -u
source "$(dirname "$0")/lib/common.bash"

build=${DRAVIK_BIN_DIR:?DRAVIK_BIN_DIR is not set}/..
[[ -x "$build/bin/dravik" ]] || { echo "SKIP: dravik is not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cmake --install "$build" --prefix "$work/usr" --component Unspecified >/dev/null || fail "cmake --install failed"
prefix=$work/usr
for f in lib/dravik/dravik lib/dravik/Data/Images/CUR_GRAB.svg lib/dravik/Data/Images/CUR_EYEDROPPER.svg \
    share/applications/dravik.desktop share/icons/hicolor/scalable/apps/dravik.svg; do
    [[ -e "$prefix/$f" ]] || fail "$f not installed"
done
[[ -d "$prefix/lib/dravik/Data/Presets" && -d "$prefix/lib/dravik/Data/SavePresets" ]] || fail "Data folders missing"
[[ ! -e "$prefix/lib/dravik/Data/Presets/.keep" ]] || fail "placeholder files installed"
# The command in bin/ is a link to the program beside its Data folder.
[[ -L "$prefix/bin/dravik" ]] || fail "bin/dravik is not a link"
[[ "$(readlink -f "$prefix/bin/dravik")" == "$(readlink -f "$prefix/lib/dravik/dravik")" ]] || fail "bin/dravik points elsewhere"
[[ -d "$(dirname "$(readlink -f "$prefix/bin/dravik")")/Data" ]] || fail "no Data beside the linked program"
# The desktop entry starts the command with a file and names the icon.
grep -qx 'Exec=dravik %f' "$prefix/share/applications/dravik.desktop" || fail "desktop entry Exec"
grep -qx 'Icon=dravik' "$prefix/share/applications/dravik.desktop" || fail "desktop entry Icon"
grep -qx 'Type=Application' "$prefix/share/applications/dravik.desktop" || fail "desktop entry Type"

[[ $failures -eq 0 ]] && echo "install layout: OK"
exit $((failures > 0))

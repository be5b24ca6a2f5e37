#!/usr/bin/env bash
# cmake --install puts the program, its Data folder, a desktop entry, a thumbnailer entry, the RAW
# file types and an icon where a Linux desktop finds them, the programs started through bin/ find
# Data beside their real files, and the command line comes with its manual page.
# (install_thumbnailer.sh runs the thumbnailer's command on the samples.)
set -u
source "$(dirname "$0")/lib/common.bash"

build=${DRAVIK_BIN_DIR:?DRAVIK_BIN_DIR is not set}/..
[[ -x "$build/bin/dravik" ]] || { echo "SKIP: dravik is not built"; exit 77; }
e2e_require_tools groff man update-mime-database
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cmake --install "$build" --prefix "$work/usr" --component Unspecified >/dev/null || fail "cmake --install failed"
prefix=$work/usr
for f in lib/dravik/dravik lib/dravik/dravik-cli share/thumbnailers/dravik.thumbnailer lib/dravik/Data/Images/CUR_GRAB.png lib/dravik/Data/Images/CUR_EYEDROPPER.png \
    lib/dravik/Data/Presets/_Default.dkpf \
    share/applications/dravik.desktop share/icons/hicolor/scalable/apps/dravik.svg; do
    [[ -e "$prefix/$f" ]] || fail "$f not installed"
done
[[ -d "$prefix/lib/dravik/Data/Presets" && -d "$prefix/lib/dravik/Data/SavePresets" ]] || fail "Data folders missing"
[[ ! -e "$prefix/lib/dravik/Data/Presets/.keep" ]] || fail "placeholder files installed"
# The command in bin/ is a link to the program beside its Data folder.
[[ -L "$prefix/bin/dravik" ]] || fail "bin/dravik is not a link"
[[ "$(readlink -f "$prefix/bin/dravik")" == "$(readlink -f "$prefix/lib/dravik/dravik")" ]] || fail "bin/dravik points elsewhere"
[[ -d "$(dirname "$(readlink -f "$prefix/bin/dravik")")/Data" ]] || fail "no Data beside the linked program"
[[ -L "$prefix/bin/dravik-cli" && -x "$prefix/bin/dravik-cli" ]] || fail "bin/dravik-cli is not a working link"
[[ "$(readlink -f "$prefix/bin/dravik-cli")" == "$(readlink -f "$prefix/lib/dravik/dravik-cli")" ]] \
    || fail "bin/dravik-cli points elsewhere"
# The thumbnailer entry: our command with the box, input and output, for the RAW types.
thumbnailer=$prefix/share/thumbnailers/dravik.thumbnailer
grep -qx '\[Thumbnailer Entry\]' "$thumbnailer" || fail "thumbnailer group"
grep -qx 'Exec=dravik-cli thumb --box %sx%s %i %o' "$thumbnailer" || fail "thumbnailer Exec"
types=$(sed -n 's/^MimeType=//p' "$thumbnailer")
for t in image/x-canon-cr2 image/x-canon-cr3 image/x-adobe-dng image/x-nikon-nef image/x-sony-arw image/x-fuji-raf \
    image/x-kodak-kdc image/x-panasonic-rw; do
    [[ ";$types" == *";$t;"* ]] || fail "thumbnailer lacks $t"
done
# Every RAW type this system's MIME database gives to an extension the browser lists.
if [[ -r /usr/share/mime/globs2 ]]; then
    for ext in cr2 raf nef orf rw2 dng srw arw crw raw kdc dcr cr3 pef nrw rwl iiq 3fr erf mef mos mrw sr2 srf; do
        while read -r t; do
            [[ -z "$t" || ";$types" == *";$t;"* ]] || fail "thumbnailer lacks $t (*.$ext)"
        done < <(grep -i ":\*\.$ext\$" /usr/share/mime/globs2 | cut -d: -f2)
    done
fi
# The desktop entry starts the command with a file and names the icon.
grep -qx 'Exec=dravik %f' "$prefix/share/applications/dravik.desktop" || fail "desktop entry Exec"
grep -qx 'Icon=dravik' "$prefix/share/applications/dravik.desktop" || fail "desktop entry Icon"
grep -qx 'Type=Application' "$prefix/share/applications/dravik.desktop" || fail "desktop entry Type"
# The program is offered for every type the thumbnailer draws, and for folders.
desktop_types=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/dravik.desktop")
IFS=';' read -ra thumbnailer_types <<<"$types"
for t in "${thumbnailer_types[@]}" inode/directory; do
    [[ -z "$t" || ";$desktop_types" == *";$t;"* ]] || fail "desktop entry lacks $t"
done

# The command line beside the program, linked in bin, with its manual page.
for f in lib/dravik/dravik-cli share/man/man1/dravik-cli.1 share/mime/packages/dravik.xml; do
    [[ -e "$prefix/$f" ]] || fail "$f not installed"
done
[[ "$(readlink -f "$prefix/bin/dravik-cli")" == "$(readlink -f "$prefix/lib/dravik/dravik-cli")" ]] ||
    fail "bin/dravik-cli is not a link to the installed one"
version=$("$prefix/bin/dravik-cli" --version)
[[ "$version" == "dravik-cli 2.0" ]] || fail "dravik-cli --version: '$version'"
man_warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$prefix/share/man/man1/dravik-cli.1" 2>&1)
[[ -z "$man_warnings" ]] || fail "the manual page has faults: $man_warnings"
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/dravik-cli.1" 2>/dev/null)
for word in convert develop thumb --version --editor-preset --no-exif "EXIT STATUS"; do
    grep -q -- "$word" <<<"$manual" || fail "the manual page does not mention $word"
done

# Every extension the browser accepts has a MIME type, from the system's database or from the
# installed package file, and the desktop entry offers the program for each of them.
# "type extension" for each glob of the shared-mime-info files given.
globs() {
    awk 'match($0, /<mime-type type="[^"]+"/) { type = substr($0, RSTART + 17, RLENGTH - 18) }
         match($0, /<glob pattern="\*\.[^"]+"/) { print type, tolower(substr($0, RSTART + 17, RLENGTH - 18)) }' "$@"
}
system_mime=/usr/share/mime/packages/freedesktop.org.xml
[[ -f "$system_mime" ]] || fail "no shared-mime-info database ($system_mime)"
mapfile -t extensions < <(grep -o 'QStringLiteral("\.[a-z0-9]*")' "$DRAVIK_SOURCE_DIR/core/browse/RawExtensions.cpp" |
    sed 's/.*"\.\(.*\)")/\1/')
[[ ${#extensions[@]} -ge 12 ]] || fail "the browser's extensions not found (${#extensions[@]})"
offered=";$(sed -n 's/^MimeType=//p' "$prefix/share/applications/dravik.desktop")"
for ext in "${extensions[@]}"; do
    type=$(globs "$prefix/share/mime/packages/dravik.xml" | awk -v e="$ext" '$2 == e { print $1; exit }')
    [[ -n "$type" ]] || type=$(globs "$system_mime" | awk -v e="$ext" '$2 == e { print $1; exit }')
    [[ -n "$type" ]] || { fail ".$ext has no MIME type"; continue; }
    [[ "$offered" == *";$type;"* ]] || fail ".$ext ($type) is not in the desktop entry's MimeType"
done
# The package file adds only what the system lacks, and the installation updated its database.
while read -r type ext; do
    globs "$system_mime" | grep -q "^$type " && fail "$type is the system's already"
    [[ -f "$prefix/share/mime/${type}.xml" ]] || fail "$type not in the installed MIME database"
done < <(globs "$prefix/share/mime/packages/dravik.xml")

[[ $failures -eq 0 ]] && echo "install layout: OK"
exit $((failures > 0))

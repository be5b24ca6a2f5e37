# Helpers sourced by the end-to-end scripts (a *.bash file here is not run as a test itself).

# A project file (per-folder data file or preset): 32-bit count of UTF-16 units, the UTF-16LE
# text, then the 8-byte offset 0.
write_project() {
    local path=$1 text='<?xml version="1.0" encoding="UTF-16"?>'$2
    local n=${#text}
    {
        printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))"
        printf '%s' "$text" | iconv -f UTF-8 -t UTF-16LE
        printf '\0\0\0\0\0\0\0\0'
    } >"$path"
}

# True when two images have the same size and not one differing pixel.
same_pixels() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == "0" ]]; }

# Number of pixels whose red, green and blue are not all equal.
coloured_pixels() {
    convert "$1" -channel RGB -separate +channel \
        -compose difference \( -clone 0 -clone 1 -composite \) \( -clone 1 -clone 2 -composite \) -delete 0-2 \
        -compose lighten -composite -threshold 0 -format '%[fx:round(mean * w * h)]' info:
}
# True when every pixel is grey (R = G = B).
is_grey() { [[ "$(coloured_pixels "$1")" == "0" ]]; }

# Exit status that ctest reports as a skip (SKIP_RETURN_CODE in tests/CMakeLists.txt).
E2E_SKIP=77

# Ends the script as skipped, saying why.
e2e_skip() {
    echo "SKIP: $*"
    exit "$E2E_SKIP"
}

# Ends the script as failed when one of the named programs is not installed.
e2e_require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (see scripts/packages-debian.txt)"; exit 1; }
    done
}

# Sets CLI, SAMPLES (the samples folder), sample (the named RAW sample), work (a temporary
# folder removed at exit) and failures; ends the script as skipped when the sample is missing.
e2e_start() {
    CLI=${DRAVIK_CLI:?DRAVIK_CLI is not set}
    SAMPLES=${DRAVIK_SAMPLES_DIR:-${DRAVIK_SAMPLES_DEFAULT:-}}
    sample="$SAMPLES/$1"
    [[ -f "$sample" ]] || e2e_skip "sample $sample not found; set DRAVIK_SAMPLES_DIR"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    failures=0
}
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

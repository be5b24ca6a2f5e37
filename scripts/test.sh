#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (the ci preset); then builds the
# damaged-file table's targets alone under AddressSanitizer and UBSan and runs the table there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/start-services.sh
bash scripts/build.sh ci
export QT_QPA_PLATFORM=offscreen
ctest --preset ci -j2 --timeout 900
# Damaged input is where memory faults hide: the table's decoder, editor-controller and command-line
# runs under the sanitizers. Only their three targets are built (the core, not the program or the
# other tests), which keeps this to a few minutes.
bash scripts/build.sh asan-ubsan dravik_damaged_tests dravik_damaged_files dravik-cli
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset asan-ubsan -R '^(damaged\.table|e2e\.cli_damaged_table)$' --timeout 1800

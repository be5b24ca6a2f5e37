#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (the ci preset).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/start-services.sh
bash scripts/build.sh ci
export QT_QPA_PLATFORM=offscreen
ctest --preset ci -j2 --timeout 900

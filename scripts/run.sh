#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it: scripts/run.sh [program arguments]
# It builds in the test command's folder (the ci preset), only what the program needs: after
# scripts/test.sh nothing is left to compile and the program starts at once. The compiler cache
# (ccache, installed with the other packages) serves both and every other checkout of the sources.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh ci dravik
exe="build/ci/bin/dravik"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "run: start it on a virtual screen instead:  xvfb-run -a $exe" >&2
  echo "run: or from a desktop session:              $exe" >&2
  exit 1
fi
exec "$exe" "$@"

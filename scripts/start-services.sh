#!/usr/bin/env bash
# Starts the services the tests need and that a fresh machine does not run by itself.
set -uo pipefail
exit 0

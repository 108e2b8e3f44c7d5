#!/usr/bin/env bash
# The whole test suite: bootstrap, build every preset, then the native core
# tests under the sanitizers, a short fuzz run of each parser, and all Windows
# tests under Wine. Ends with "N passed, N failed"; non-zero exit on failure.
#   scripts/test.sh [run_tests.py options, e.g. --only wine --filter 'Unpack*']
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh linux-asan win64 win32
exec python3 scripts/run_tests.py "$@"

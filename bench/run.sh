#!/usr/bin/env bash
# The installation benchmark (see bench.py). Installs its own extra tools:
# NSIS (the peer it compares with) and GNU time (peak memory).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
missing=()
command -v makensis >/dev/null || missing+=(nsis)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
scripts/build.sh linux win64 >/dev/null
exec python3 bench/bench.py "$@"

#!/usr/bin/env bash
# The demo: builds everything, packs examples/demo with the builder, installs
# the package silently in a throwaway Wine prefix and shows what it did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh linux win64

work=$(mktemp -d /tmp/qxdemo.XXXXXX)
package="$work/demo-setup.exe"
echo
echo "== pack examples/demo"
build/linux/bin/qxpack examples/demo -o "$package" --engine build/win64/bin/setup.exe

. scripts/wine-env.sh
echo
echo "== prepare a Wine prefix in $work/prefix"
qx_wine_prepare "$work/prefix"
trap 'qx_wine_stop' EXIT

echo
echo "== run: demo-setup.exe /S /L"
set +e
(cd "$work" && "$QX_WINE" "$package" /S /L)
code=$?
set -e
echo "exit code: $code"

drive_c="$WINEPREFIX/drive_c"
installdir="$drive_c/Program Files/Example Software/QX Demo"
echo
echo "== installed files ($installdir)"
if [ -d "$installdir" ]; then
  (cd "$installdir" && find . -type f | sort | sed 's|^\./|  |')
else
  echo "  (none yet)"
fi
echo
echo "== QXSETUPLOG.TXT"
log=$(find "$drive_c/users" -maxdepth 3 -name QXSETUPLOG.TXT | head -n 1)
if [ -n "$log" ]; then sed 's/\r$//; s/^/  /' "$log"; else echo "  (no log file)"; fi
echo
echo "demo files are in $work"
exit "$code"

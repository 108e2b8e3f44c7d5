#!/usr/bin/env bash
# The demo: builds everything, packs examples/demo with the builder, installs
# the package silently in a throwaway Wine prefix, shows what it did, then
# removes it again with its own uninstaller.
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
echo "== install: demo-setup.exe /S /L"
set +e
(cd "$work" && "$QX_WINE" "$package" /S /L)
code=$?
set -e
echo "exit code: $code"

drive_c="$WINEPREFIX/drive_c"
installdir="$drive_c/Program Files/Example Software/QX Demo"
show_installed() {
  echo "-- files in C:\\Program Files\\Example Software\\QX Demo"
  if [ -d "$installdir" ]; then (cd "$installdir" && find . -type f | sort | sed 's|^\./|   |'); else echo "   (none)"; fi
  echo "-- shortcuts"
  find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/QX Demo" "$drive_c/users/Public/Desktop" \
    -name '*.lnk' 2>/dev/null | sed "s|$drive_c|   C:|" || true
  echo "-- registry HKLM\\Software\\Example Software\\QX Demo"
  "$QX_WINE" reg query 'HKLM\Software\Example Software\QX Demo' 2>/dev/null | sed -n 's/^ \+/   /p' || true
  echo "-- installed programs (wine uninstaller --list)"
  "$QX_WINE" uninstaller --list 2>/dev/null | grep -i 'QX Demo' | sed 's/^/   /' || echo "   (not listed)"
}
show_installed
echo
echo "== QXSETUPLOG.TXT"
log=$(find "$drive_c/users" -maxdepth 3 -name QXSETUPLOG.TXT | head -n 1)
if [ -n "$log" ]; then sed 's/\r$//; s/^/   /' "$log"; else echo "   (no log file)"; fi

if [ -x "$installdir/Uninstall.exe" ] || [ -f "$installdir/Uninstall.exe" ]; then
  echo
  echo "== remove: Uninstall.exe /S"
  set +e
  "$QX_WINE" "$installdir/Uninstall.exe" /S
  ucode=$?
  set -e
  # The uninstaller finishes from a copy of itself in the temp folder.
  for _ in $(seq 1 100); do "$QX_WINE" tasklist 2>/dev/null | grep -qi uninstall.exe || break; sleep 0.2; done
  echo "exit code: $ucode"
  show_installed
fi
echo
echo "demo files are in $work"
exit "$code"

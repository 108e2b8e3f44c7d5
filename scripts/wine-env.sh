# Sourced by the scripts that run Windows programs: a throwaway Wine prefix
# (Windows 10, null graphics driver, one persistent server).
#   qx_wine_prepare DIR   create and start a prefix in DIR, export WINEPREFIX
#   qx_wine_stop          stop that prefix's server
QX_WINE=/usr/lib/wine/wine64
QX_WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all

qx_wine_prepare() {
  export WINEPREFIX="$1"
  mkdir -p "$WINEPREFIX"
  "$QX_WINE" wineboot -i >/dev/null 2>&1
  "$QX_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  "$QX_WINE" winecfg /v win10 >/dev/null 2>&1
  "$QX_WINE" regedit /S "$(qx_winpath "$(dirname "${BASH_SOURCE[0]}")/wine-windows10-x64.reg")" >/dev/null 2>&1
  # Restart so that the graphics setting takes effect, then keep one server
  # running for the whole run: each program then starts in well under a second.
  "$QX_WINESERVER" -k >/dev/null 2>&1 || true
  "$QX_WINESERVER" -p
  "$QX_WINE" cmd /c exit >/dev/null 2>&1 || true
}

qx_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && "$QX_WINESERVER" -k >/dev/null 2>&1 || true
}

# Linux path -> the same path as a Windows program sees it (drive Z:).
qx_winpath() {
  local p
  p=$(readlink -f "$1")
  echo "Z:${p//\//\\}"
}

"""One throwaway Wine prefix for the Python scripts (tests and benchmark):
Windows 10, null graphics driver, one persistent server. scripts/wine-env.sh
does the same for the shell scripts."""

import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


def winpath(path):
    """A Linux path as a Windows program sees it (drive Z:)."""
    return "Z:" + os.path.realpath(path).replace("/", "\\")


def prepare_prefix(prefix):
    """Creates and starts a prefix; returns the environment that uses it."""
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    q = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    subprocess.run([WINE, "wineboot", "-i"], **q)
    subprocess.run([WINE, "reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "null", "/f"], **q)
    subprocess.run([WINE, "winecfg", "/v", "win10"], **q)
    subprocess.run([WINE, "regedit", "/S", winpath(os.path.join(ROOT, "scripts", "wine-windows10-x64.reg"))], **q)
    # Restart so that the graphics setting takes effect, then keep one server
    # running for the whole run: each program then starts in well under a second.
    subprocess.run([WINESERVER, "-k"], **q)
    subprocess.run([WINESERVER, "-p"], **q)
    subprocess.run([WINE, "cmd", "/c", "exit"], **q)
    return env

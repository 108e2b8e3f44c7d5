#!/usr/bin/env python3
"""Installation speed: this engine against NSIS (zlib) and a plain copy.

Builds a deterministic payload (mixed compressible and incompressible data),
packs it with qxpack and with makensis (amd64 stub, zlib), installs each
package silently several times under one Wine prefix, and prints the median
wall time, the throughput and the peak memory (maximum resident set of the
installer process, as Wine runs it). A copy of the uncompressed tree with
Wine's own xcopy, in the same prefix, is the physical limit.

    bench/run.sh [--runs N] [--cases small,large]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from wine_prefix import WINE, WINESERVER, prepare_prefix, winpath  # noqa: E402

CASES = {
    # name: (files, total bytes)
    "small": (40, 5 * 1024 * 1024),
    "large": (2000, 200 * 1024 * 1024),
}




def make_payload(folder, files, total, seed=1234):
    """Half the files text-like (compress well), half random (do not)."""
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(500)]
    sizes = [rng.randint(1, 100) for _ in range(files)]
    scale = total / sum(sizes)
    for i, weight in enumerate(sizes):
        size = max(1, int(weight * scale))
        sub = os.path.join(folder, "dir%02d" % (i % 20))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "file%04d.%s" % (i, "txt" if i % 2 == 0 else "bin")), "wb") as f:
            if i % 2 == 0:
                out = bytearray()
                while len(out) < size:
                    out += b" ".join(rng.choice(words) for _ in range(16)) + b"\r\n"
                f.write(out[:size])
            else:
                f.write(rng.randbytes(size))


def run_timed(cmd, env):
    """Wall time and peak resident memory (KiB) of one command."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    lines = proc.stderr.decode(errors="replace").strip().splitlines()
    peak = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return proc.returncode, elapsed, peak




def build_packages(work, payload, name):
    project = os.path.join(work, "project-" + name)
    os.makedirs(project)
    os.symlink(payload, os.path.join(project, "payload"))
    with open(os.path.join(project, "qxsetup.ini"), "w") as f:
        f.write("[Setup]\nAppName=Bench\nAppVersion=1.0\nWindows 10=1\nSystemType=1\n"
                "InstallDir=C:\\bench\\unused\n[Files]\npayload\\ = <InstallDir>\\?11\n")
    qx = os.path.join(work, "qx-%s.exe" % name)
    subprocess.run([os.path.join(ROOT, "build", "linux", "bin", "qxpack"), project, "-q", "-o", qx,
                    "--engine", os.path.join(ROOT, "build", "win64", "bin", "setup.exe")], check=True)
    nsi = os.path.join(work, "nsis-%s.nsi" % name)
    nsis = os.path.join(work, "nsis-%s.exe" % name)
    with open(nsi, "w") as f:
        f.write('Unicode true\nTarget amd64-unicode\nSetCompressor zlib\nName "Bench"\nOutFile "%s"\n'
                'InstallDir "C:\\bench\\unused"\nRequestExecutionLevel user\nSilentInstall silent\n'
                'Section\n  SetOutPath "$INSTDIR"\n  File /r "%s/*"\nSectionEnd\n' % (nsis, payload))
    subprocess.run(["makensis", "-V1", nsi], check=True)
    return qx, nsis


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cases", default="small,large")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="qxbench.")
    env = prepare_prefix(os.path.join(work, "prefix"))
    drive_c = os.path.join(work, "prefix", "drive_c")
    rows = []
    try:
        for name in args.cases.split(","):
            files, total = CASES[name]
            payload = os.path.join(work, "payload-" + name)
            make_payload(payload, files, total)
            size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(payload) for f in fs)
            qx, nsis = build_packages(work, payload, name)
            commands = {
                "qx setup": lambda target: [WINE, qx, "/S", "/D", target],
                "NSIS zlib": lambda target: [WINE, nsis, "/S", "/D=" + target],
                "xcopy (limit)": lambda target: [WINE, "cmd", "/c", "xcopy", "/E", "/I", "/Q", "/Y",
                                                 winpath(payload), target],
            }
            results = {}
            for label, make in commands.items():
                times, peaks = [], []
                for run in range(args.runs):
                    target = "C:\\bench\\%s-%s-%d" % (name, label.split()[0], run)
                    code, elapsed, peak = run_timed(make(target), env)
                    if code != 0:
                        print("%s %s run %d: exit code %d" % (name, label, run, code), file=sys.stderr)
                    times.append(elapsed)
                    peaks.append(peak)
                    shutil.rmtree(os.path.join(drive_c, "bench"), ignore_errors=True)
                results[label] = (statistics.median(times), max(peaks))
                rows.append((name, files, size, label, statistics.median(times), max(peaks)))
            ratio = results["qx setup"][0] / results["NSIS zlib"][0]
            mem = results["qx setup"][1] / max(1, results["NSIS zlib"][1])
            rows.append((name, files, size, "ratio qx/NSIS", ratio, mem))
    finally:
        subprocess.run([WINESERVER, "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    print("\n| case | files | payload | installer | median time | throughput | peak memory |")
    print("|---|---|---|---|---|---|---|")
    for name, files, size, label, t, peak in rows:
        if label.startswith("ratio"):
            print("| %s | | | **time ratio qx / NSIS** | **%.2f** | | memory ratio %.2f |" % (name, t, peak))
        else:
            print("| %s | %d | %.1f MB | %s | %.2f s | %.1f MB/s | %.1f MB |" %
                  (name, files, size / 1048576, label, t, size / 1048576 / t, peak / 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())

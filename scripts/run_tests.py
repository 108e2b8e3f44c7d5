#!/usr/bin/env python3
"""Runs every test of the project and prints one summary line.

Native core tests (sanitizers), a short fuzz run of every parser target, and
the Windows test programs under Wine in one prepared prefix. Each GoogleTest
program runs as one process; its XML report gives the pass/fail counts.
Ends with "N passed, N failed" and exits non-zero on any failure.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from wine_prefix import WINE, WINESERVER, prepare_prefix, winpath

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Tally:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.failures = []

    def add(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            self.failures.append((name, detail))




def read_gtest_xml(path, program, tally):
    """Adds each test case of a GoogleTest XML report; False when unreadable."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return False
    for case in root.iter("testcase"):
        name = "%s: %s.%s" % (program, case.get("classname"), case.get("name"))
        failures = case.findall("failure")
        if case.get("result") == "skipped" or case.find("skipped") is not None:
            continue
        detail = "\n".join((f.get("message") or "") for f in failures)
        tally.add(name, not failures, detail)
    return True


def run_gtest(cmd, xml_path, program, tally, env=None, timeout=1800, gtest_filter=None):
    if os.path.exists(xml_path):
        os.remove(xml_path)
    if gtest_filter:
        cmd = cmd + ["--gtest_filter=" + gtest_filter]
    print("== %s" % program, flush=True)
    # Output goes to a file, not a pipe: a process the program starts (Wine
    # starts its desktop process on demand) inherits the handle and may
    # outlive the program, and a pipe would then never reach its end.
    with tempfile.TemporaryFile() as out:
        try:
            proc = subprocess.run(cmd, env=env, timeout=timeout, stdout=out, stderr=subprocess.STDOUT)
            code = proc.returncode
        except subprocess.TimeoutExpired:
            code = "timeout after %ss" % timeout
        out.seek(0)
        output = out.read().decode("utf-8", "replace")
    # Show the failing parts of the output only.
    lines = output.splitlines()
    shown = [l for l in lines if "[  FAILED" in l or l.endswith(": Failure") or ": error" in l or "ERROR:" in l][:60]
    for l in shown:
        print("   " + l)
    failed_before = tally.failed
    if not read_gtest_xml(xml_path, program, tally) or (code != 0 and tally.failed == failed_before):
        tally.add(program + " (whole program)", False, "exit code %s\n%s" % (code, "\n".join(lines[-40:])))
    elif code not in (0, 1):
        # Crashed after writing part of its report.
        tally.add(program + " (exit)", False, "exit code %s\n%s" % (code, "\n".join(lines[-40:])))


def run_native(args, tally, scratch):
    bindir = os.path.join(ROOT, "build", "linux-asan", "bin")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    for program in sorted(f for f in os.listdir(bindir) if f.endswith("_tests")):
        xml = os.path.join(scratch, program + "-native.xml")
        run_gtest([os.path.join(bindir, program), "--gtest_output=xml:" + xml], xml, program + " (native)", tally,
                  env=env, gtest_filter=args.filter)


def run_fuzzers(args, tally, scratch):
    bindir = os.path.join(ROOT, "build", "linux-asan", "bin")
    for target in sorted(f for f in os.listdir(bindir) if f.startswith("fuzz_")):
        seeds = os.path.join(ROOT, "fuzz", "corpus", target)
        work = os.path.join(scratch, target)
        os.makedirs(work, exist_ok=True)
        cmd = [os.path.join(bindir, target), work, "-max_total_time=%d" % args.fuzz_seconds,
               "-artifact_prefix=" + work + "/", "-print_final_stats=0", "-rss_limit_mb=2048"]
        if os.path.isdir(seeds):
            cmd.append(seeds)
        print("== %s (%ds)" % (target, args.fuzz_seconds), flush=True)
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=args.fuzz_seconds + 120)
        out = proc.stdout.decode("utf-8", "replace")
        ok = proc.returncode == 0
        if not ok:
            print("\n".join("   " + l for l in out.splitlines()[-30:]))
        tally.add(target, ok, out[-3000:])




def run_wine(args, tally, scratch):
    bindir = os.path.join(ROOT, "build", "win64", "bin")
    programs = sorted(f for f in os.listdir(bindir) if f.endswith("_tests.exe"))
    if not programs:
        tally.add("windows test programs", False, "none built in " + bindir)
        return
    prefix = os.path.join(scratch, "prefix")
    print("== preparing a Wine prefix", flush=True)
    env = prepare_prefix(prefix)
    try:
        for program in programs:
            xml = os.path.join(scratch, program + ".xml")
            run_gtest([WINE, os.path.join(bindir, program), "--gtest_output=xml:" + winpath(scratch) + "\\" + program + ".xml"],
                      xml, program + " (Wine)", tally, env=env, gtest_filter=args.filter)
    finally:
        subprocess.run([WINESERVER, "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fuzz-seconds", type=int, default=int(os.environ.get("QX_FUZZ_SECONDS", "20")))
    parser.add_argument("--only", choices=["native", "fuzz", "wine"], action="append",
                        help="run only these groups (repeatable)")
    parser.add_argument("--filter", help="GoogleTest filter for the test programs")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = parser.parse_args()
    groups = args.only or ["native", "fuzz", "wine"]

    tally = Tally()
    scratch = tempfile.mkdtemp(prefix="qxtests.")
    try:
        if "native" in groups:
            run_native(args, tally, scratch)
        if "fuzz" in groups:
            run_fuzzers(args, tally, scratch)
        if "wine" in groups:
            run_wine(args, tally, scratch)
    finally:
        if args.keep:
            print("scratch folder kept: " + scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)

    if tally.failures:
        print("\nFailures:")
        for name, detail in tally.failures:
            print("  " + name)
            for line in detail.strip().splitlines()[:12]:
                print("      " + line)
    print("%d passed, %d failed" % (tally.passed, tally.failed))
    return 0 if tally.failed == 0 and tally.passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Plant single faults in a scratch copy of the sources, one at a time, and
see which tests notice.

Each fault is a group of lines in the fault list (default tools/mutants.txt):

    id | file | original fragment | replacement

Lines sharing an id are applied together (a swap needs two edits). The
fragment must occur exactly once in its file. For every fault the script
copies the chosen commit's tree into a scratch directory (once), builds it
once in Release, then for each fault: edits the file, rebuilds incrementally,
runs ctest, records the failing tests, restores the file. A fault is caught
when at least one test fails, survives when the suite passes, and is
reported as not built when the edit does not compile.

Usage:
    tools/mutate.py [--rev COMMIT] [--list FILE] [--only ID,ID] [--jobs 2]
                    [--ctest-regex REGEX] [--scratch DIR] [--keep]
    tools/mutate.py --check [--rev COMMIT] [--list FILE] [--only ID,ID]

--check builds nothing: it applies every fault's edits in memory to the
files of the chosen commit and lists the fragments that do not occur exactly
once (after a refactoring, the faults to rewrite). An existing --scratch
directory is reused as it is, tree and build, whatever --rev says.

Not part of the test command: run it by hand before a large change. It takes
a few minutes per fault on two cores.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections import OrderedDict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_faults(path):
    faults = OrderedDict()
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) != 4:
                sys.exit(f"{path}:{n}: expected 'id | file | original | replacement'")
            fid, file, orig, repl = parts
            faults.setdefault(fid, []).append((file, orig, repl, n))
    return faults


def run(cmd, cwd, log, timeout=None):
    with open(log, "a") as out:
        out.write(f"\n$ {' '.join(cmd)}\n")
        out.flush()
        return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode


def failed_tests(ctest_output):
    names, grab = [], False
    for line in ctest_output.splitlines():
        if "The following tests FAILED" in line:
            grab = True
            continue
        if grab:
            m = re.match(r"\s*\d+\s+-\s+(\S+)", line)
            if m:
                names.append(m.group(1))
    return names


def check(faults, rev):
    """Fragments that do not occur exactly once at rev; returns their count."""
    bad = 0
    for fid, edits in faults.items():
        texts = {}
        for file, orig, repl, n in edits:
            if file not in texts:
                r = subprocess.run(["git", "-C", ROOT, "show", f"{rev}:{file}"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                texts[file] = r.stdout if r.returncode == 0 else None
            if texts[file] is None:
                print(f"{fid}: line {n}: no file {file} at {rev}")
                bad += 1
                break
            found = texts[file].count(orig)
            if found != 1:
                print(f"{fid}: line {n}: fragment found {found} times in {file}")
                bad += 1
                break
            texts[file] = texts[file].replace(orig, repl)
    print(f"{len(faults)} faults, {bad} not applicable at {rev}")
    return 1 if bad else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rev", default="HEAD", help="commit whose tree is mutated (default HEAD)")
    ap.add_argument("--list", default=os.path.join(ROOT, "tools", "mutants.txt"))
    ap.add_argument("--only", default="", help="comma-separated fault ids")
    ap.add_argument("--jobs", default="2")
    ap.add_argument("--ctest-regex", default="", help="run only tests matching (ctest -R)")
    ap.add_argument("--scratch", default="", help="scratch directory (default: a new temporary one)")
    ap.add_argument("--keep", action="store_true", help="keep the scratch directory")
    ap.add_argument("--check", action="store_true",
                    help="only check that every fragment occurs once at --rev; build nothing")
    args = ap.parse_args()

    faults = read_faults(args.list)
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - set(faults)
        if unknown:
            sys.exit("no such fault: " + ", ".join(sorted(unknown)))
        faults = OrderedDict((k, v) for k, v in faults.items() if k in wanted)
    if args.check:
        return check(faults, args.rev)

    scratch = args.scratch or tempfile.mkdtemp(prefix="griv_mutate_")
    src = os.path.join(scratch, "src")
    build = os.path.join(scratch, "build")
    log = os.path.join(scratch, "mutate.log")
    if not os.path.isdir(src):
        os.makedirs(src)
        archive = subprocess.run(["git", "-C", ROOT, "archive", args.rev], check=True, stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", src], input=archive, check=True)
    print(f"scratch {scratch} (log {log}), tree of {args.rev}", flush=True)

    if run(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release"], scratch, log) != 0 or \
       run(["cmake", "--build", build, "-j", args.jobs], scratch, log) != 0:
        sys.exit("the unmutated tree does not build; see the log")
    ctest = ["ctest", "--test-dir", build, "-j", args.jobs, "--timeout", "300"]
    if args.ctest_regex:
        ctest += ["-R", args.ctest_regex]
    base = subprocess.run(ctest, cwd=scratch, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if base.returncode != 0:
        sys.exit("the unmutated tree fails its own tests:\n" + "\n".join(failed_tests(base.stdout)))

    results = []
    for fid, edits in faults.items():
        t0 = time.time()
        saved = {}
        ok = True
        for file, orig, repl, n in edits:
            path = os.path.join(src, file)
            if path not in saved:
                with open(path, encoding="utf-8") as f:
                    saved[path] = f.read()
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if text.count(orig) != 1:
                print(f"{fid}: line {n}: fragment found {text.count(orig)} times in {file}", flush=True)
                ok = False
                break
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(orig, repl))
        if not ok:
            verdict, caught_by = "not applied", []
        elif run(["cmake", "--build", build, "-j", args.jobs], scratch, log) != 0:
            verdict, caught_by = "not built", []
        else:
            r = subprocess.run(ctest, cwd=scratch, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            caught_by = failed_tests(r.stdout)
            verdict = "caught" if r.returncode != 0 else "survived"
            if r.returncode != 0 and not caught_by:
                caught_by = ["(ctest failed without naming a test)"]
        for path, text in saved.items():
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        results.append((fid, verdict, caught_by))
        print(f"{fid:28s} {verdict:9s} {time.time() - t0:5.0f} s  {', '.join(caught_by)}", flush=True)

    # leave the scratch build as the unmutated tree
    run(["cmake", "--build", build, "-j", args.jobs], scratch, log)
    scored = [r for r in results if r[1] in ("caught", "survived")]
    caught = sum(1 for r in scored if r[1] == "caught")
    print(f"\nscore: {caught}/{len(scored)} caught", flush=True)
    for fid, verdict, _ in results:
        if verdict not in ("caught",):
            print(f"  {verdict}: {fid}")
    if not args.keep and not args.scratch:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""How often griv fit fails on survey-sized data: 20 control points within R km
of Siena (Gauss-Boaga west), their RDN2008 positions the library's conversion
moved by a similarity of 2e-5 rad, 15 ppm and 0.35 / -0.21 m, with 5 mm of
noise; 40 trials at each of R = 5, 10, 20, 50, 100 km, for similarity and
affine to RDN2008 / UTM 32 and helmert7 to RDN2008 geographic. A trial fails
when `griv fit` does not exit 0.

    bench/fit_failures.py GRIV [GRIV ...]   # one table per executable
"""
import math
import os
import random
import subprocess
import sys
import tempfile

SIZES = (5, 10, 20, 50, 100)
TRIALS = 40
MODELS = (("similarity", "rdn2008-utm32"), ("affine", "rdn2008-utm32"), ("helmert7", "rdn2008"))
E0, N0 = 1687000.0, 4797000.0  # Siena, Gauss-Boaga west


def convert(griv, src, dst, rows, folder):
    path = os.path.join(folder, "in.csv")
    with open(path, "w") as f:
        for code, a, b, h in rows:
            f.write(f"{code},{a!r},{b!r},{h!r}\n")
    out = subprocess.run([griv, "convert", "--from", src, "--to", dst, path],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    return [tuple(float(x) for x in line.split(",")[1:4]) for line in out[1:]]


def write(path, codes, rows):
    with open(path, "w") as f:
        for c, r in zip(codes, rows):
            f.write(f"{c},{r[0]!r},{r[1]!r},{r[2]!r}\n")


def trials(maker, folder):
    """The lists of every trial, made once with `maker` (the executable that converts)."""
    rng = random.Random(2027)
    sets = {}
    for km in SIZES:
        for t in range(TRIALS):
            codes = [f"P{i + 1}" for i in range(20)]
            src = []
            for _ in codes:
                r, a = km * 1000 * math.sqrt(rng.random()), 2 * math.pi * rng.random()
                src.append((E0 + r * math.cos(a), N0 + r * math.sin(a), 200 + 300 * rng.random()))
            utm = convert(maker, "gb-west", "rdn2008-utm32",
                          [(c, *p) for c, p in zip(codes, src)], folder)
            ce = sum(p[0] for p in utm) / len(utm)
            cn = sum(p[1] for p in utm) / len(utm)
            th, m = 2e-5, 1 + 15e-6
            moved = []
            for e, n, h in utm:
                u, v = e - ce, n - cn
                moved.append((ce + 0.35 + m * (math.cos(th) * u - math.sin(th) * v) + rng.gauss(0, 0.005),
                              cn - 0.21 + m * (math.sin(th) * u + math.cos(th) * v) + rng.gauss(0, 0.005),
                              h + rng.gauss(0, 0.005)))
            geo = convert(maker, "rdn2008-utm32", "rdn2008",
                          [(c, *p) for c, p in zip(codes, moved)], folder)
            sets[km, t] = (codes, src, moved, geo)
    return sets


def table(griv, sets, folder):
    rows = {}
    for model, to in MODELS:
        for km in SIZES:
            fails = 0
            for t in range(TRIALS):
                codes, src, moved, geo = sets[km, t]
                a, b = os.path.join(folder, "a.csv"), os.path.join(folder, "b.csv")
                write(a, codes, src)
                write(b, codes, moved if to == "rdn2008-utm32" else geo)
                r = subprocess.run([griv, "fit", "--from", "gb-west", "--to", to, "--model", model,
                                    a, b], capture_output=True, text=True)
                fails += r.returncode != 0
            rows[model, km] = fails
    print(f"\n{griv}: fails per {TRIALS} trials")
    print("model        " + "".join(f"{km:>8} km" for km in SIZES))
    for model, _ in MODELS:
        print(f"{model:<12} " + "".join(f"{rows[model, km]:>11}" for km in SIZES))


def main():
    exes = sys.argv[1:]
    if not exes:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        sets = trials(exes[-1], folder)
        for griv in exes:
            table(griv, sets, folder)


if __name__ == "__main__":
    main()

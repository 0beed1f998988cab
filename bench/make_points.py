#!/usr/bin/env python3
"""Writes a batch answer file (GRIV.INP) of N points spread over Italy.

usage: make_points.py N [SEED] > GRIV.INP

The points come in runs of RUN points per menu letter, cycling through a mix
of geographic, Gauss-Boaga, UTM, MGRS and cadastral input (upper and lower
case letters); each run ends with EXIT and the file with an empty menu answer.
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "chains"))
import griv_reference as g  # noqa: E402

RUN = 1000
LETTERS = "AbCdEfGhIJLmNoPqRsTuVw"

# plane grids: easting range (false easting included), northing range
PLANE = {"B": (1300000, 1800000), "C": (2300000, 2800000), "E": (300000, 900000),
         "F": (200000, 700000), "H": (300000, 900000), "I": (200000, 700000)}


def sexagesimal(deg):
    sign = "-" if deg < 0 else ""
    s = round(abs(deg) * 3600.0, 3)
    d = int(s // 3600)
    s -= d * 3600
    m = int(s // 60)
    s -= m * 60
    if s >= 59.9995:
        s = 59.999
    return "%s%.3f" % (sign, d * 10000 + m * 100 + s)


def answers(letter, rnd):
    kind, datum, _ = g.CASES[letter.upper()]
    lat = rnd.uniform(37.0, 47.0)
    lon = rnd.uniform(6.7, 18.5)
    h = "%.3f" % rnd.uniform(0.0, 3000.0)
    if kind == "geo":
        off = {"Roma40": 12.4523, "Bessel_ROMA": 12.4523, "Bessel_GENOVA": 8.9214,
               "Bessel_CASTANEA": 15.5207}.get(datum, 0.0)
        return [sexagesimal(lat), sexagesimal(lon - off), h]
    if kind == "plane":
        e0, e1 = PLANE[letter.upper()]
        return ["%.3f" % rnd.uniform(e0, e1), "%.3f" % rnd.uniform(4100000, 5200000), h]
    if kind == "cad":
        return ["%.3f" % rnd.uniform(-50000, 50000), "%.3f" % rnd.uniform(-50000, 50000), h]
    return [g.MGRS(g.RADIAN(float(sexagesimal(lon))), g.RADIAN(float(sexagesimal(lat))))]


def main():
    n = int(sys.argv[1])
    rnd = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    out = []
    done = 0
    run = 0
    while done < n:
        letter = LETTERS[run % len(LETTERS)]
        out.append(letter)
        for _ in range(min(RUN, n - done)):
            out.append("P%d" % done)
            out += answers(letter, rnd)
            done += 1
        out.append("EXIT")
        run += 1
    out.append("")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

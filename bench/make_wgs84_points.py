#!/usr/bin/env python3
"""Writes N WGS84 points over Italy twice: as a batch answer file and as CSV.

usage: make_wgs84_points.py N SEED DIR

DIR/GRIV.INP: menu letter G, then code / latitude / longitude / height lines
a point (sexagesimal GGPPSS.SSS, height in metres), EXIT and an empty answer.
DIR/points.csv: the same points, one "code,lat,lon,h" line each, in decimal
degrees computed from the sexagesimal text, so that both readers get the same
coordinates (to far below a millimetre).
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_points import sexagesimal  # noqa: E402


def decimal(sexa):
    sign = -1.0 if sexa.startswith("-") else 1.0
    whole, frac = sexa.lstrip("-").split(".")
    whole = whole.rjust(6, "0")
    d, m, s = int(whole[:-4]), int(whole[-4:-2]), float(whole[-2:] + "." + frac)
    return sign * (d + m / 60.0 + s / 3600.0)


def main():
    n, seed, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rnd = random.Random(seed)
    with open(os.path.join(out, "GRIV.INP"), "w") as inp, \
            open(os.path.join(out, "points.csv"), "w") as csv:
        inp.write("G\n")
        for i in range(n):
            lat = sexagesimal(rnd.uniform(37.0, 47.0))
            lon = sexagesimal(rnd.uniform(6.7, 18.5))
            h = "%.3f" % rnd.uniform(0.0, 3000.0)
            inp.write("P%d\n%s\n%s\n%s\n" % (i, lat, lon, h))
            csv.write("P%d,%.10f,%.10f,%s\n" % (i, decimal(lat), decimal(lon), h))
        inp.write("EXIT\n\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Points per second of the Python module griv.

  PYTHONPATH=build/<dir>/python /usr/bin/python3 bench/python_bench.py [points]

1. convert_all on 1,000,000 WGS84 points over central Italy (every system,
   MGRS text included), next to pyproj's Transformer doing one UTM step
   (EPSG:4326 -> EPSG:32633) on the same arrays.
   griv.convert on one pair (wgs84 -> utm33-wgs84, roma40 -> gb-west) next to
   pyproj's Transformer on the same EPSG pair (always_xy, same arrays, arrays
   out), with the ratio of their speeds (above 1.0: griv is faster): griv on
   every processor (its default: the array split into shares over threads)
   and on one thread (threads=1, as pyproj runs).
2. Two threads each converting a large array at once against one thread
   converting one such array: the ratio of wall times (1.0 when the two run
   fully in parallel with the GIL released, 2.0 when they are serialised).
Nothing is asserted; the figures depend on the machine and its load.
"""
import sys
import threading
import time

import numpy as np

import griv


def best_of(runs, work):
    best = float("inf")
    for _ in range(runs):
        t = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - t)
    return best


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    rng = np.random.default_rng(2024)
    lat = 41.0 + 3.0 * rng.random(n)
    lon = 10.0 + 4.5 * rng.random(n)
    h = 1000.0 * rng.random(n)
    print(f"griv {griv.__version__}, {n:,} points")

    t = best_of(1, lambda: griv.convert_all("wgs84", lat, lon, h))
    print(f"  griv.convert_all (every system, {sum(len(s.columns) for s in griv.systems())} columns): "
          f"{n / t:12,.0f} points/s")
    # One pair, arrays in and arrays out, next to pyproj's Transformer on the
    # equivalent EPSG pair (always_xy: longitude first), same arrays, same run.
    try:
        import pyproj
    except ImportError:
        pyproj = None
        print("  pyproj: not installed (Debian: python3-pyproj)")
    else:
        print(f"  pyproj {pyproj.__version__}")
    roma_lat, roma_lon, roma_h = griv.convert("wgs84", "roma40", lat, lon, h)
    pairs = [("wgs84", "utm33-wgs84", (lat, lon, h)),
             ("roma40", "gb-west", (roma_lat, roma_lon, roma_h))]
    for src, dst, (a, b, c) in pairs:
        epsg_src = next(s.epsg for s in griv.systems() if s.key == src)
        epsg_dst = next(s.epsg for s in griv.systems() if s.key == dst)
        print(f"  {src} -> {dst} (EPSG:{epsg_src} -> EPSG:{epsg_dst})")
        p = None
        if pyproj is not None:
            tr = pyproj.Transformer.from_crs(f"EPSG:{epsg_src}", f"EPSG:{epsg_dst}", always_xy=True)
            p = best_of(5, lambda: tr.transform(b, a, c))
            print(f"    pyproj Transformer:              {n / p:12,.0f} points/s")
        for threads, label in ((None, "griv.convert (every processor)"), (1, "griv.convert threads=1")):
            g = best_of(5, lambda: griv.convert(src, dst, a, b, c, threads=threads))
            ratio = f"   ratio griv/pyproj {p / g:.2f}" if p else ""
            print(f"    {label + ':':32} {n / g:12,.0f} points/s{ratio}")

    # Threads: two arrays of n points with convert (one system pair, the
    # heaviest per-point work in C++ relative to the Python overhead), each
    # call on one thread of its own (threads=1) so that the GIL alone decides.
    m = n
    a = (lat[:m], lon[:m], h[:m])
    b = (lat[::-1][:m].copy(), lon[::-1][:m].copy(), h[::-1][:m].copy())

    def one(arrays):
        griv.convert("wgs84", "cat-roma", *arrays, threads=1)

    def parallel():
        threads = [threading.Thread(target=one, args=(x,)) for x in (a, b)]
        for th in threads:
            th.start()
        for th in threads:
            th.join()

    t1 = best_of(3, lambda: one(a))
    t2 = best_of(3, parallel)
    print(f"  wgs84 -> cat-roma, {m:,} points per array: one array in one thread {t1:.3f} s, "
          f"two arrays in two threads {t2:.3f} s, ratio {t2 / t1:.2f} (1.0 parallel, 2.0 serialised)")


if __name__ == "__main__":
    main()

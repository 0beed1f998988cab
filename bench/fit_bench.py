#!/usr/bin/python3
"""Time of griv.fit on 1,000, 10,000 and 100,000 control points (similarity
and affine, a vertical offset, leave-one-out and w-tests included): points
over 30 km about Siena in Gauss-Boaga, fitted to RDN2008 / UTM 32 moved by
a few ppm and arcseconds with 1 cm of noise.

    PYTHONPATH=build/dev/python bench/fit_bench.py [COUNT ...]
"""
import sys
import time

import numpy as np

import griv


def main():
    counts = [int(a) for a in sys.argv[1:]] or [1000, 10000, 100000]
    rng = np.random.default_rng(1)
    for n in counts:
        e = 1687000 + 30000 * (rng.random(n) - 0.5)
        no = 4797000 + 30000 * (rng.random(n) - 0.5)
        h = 200 + 300 * rng.random(n)
        x, y, z = griv.convert("gb-west", "rdn2008-utm32", e, no, h)
        th, m = 2e-5, 1 + 15e-6
        cx, cy = x.mean(), y.mean()
        kx = cx + 0.35 + m * (np.cos(th) * (x - cx) - np.sin(th) * (y - cy)) + rng.normal(0, 0.01, n)
        ky = cy - 0.21 + m * (np.sin(th) * (x - cx) + np.cos(th) * (y - cy)) + rng.normal(0, 0.01, n)
        src = [(f"P{i}", e[i], no[i], h[i]) for i in range(n)]
        dst = [(f"P{i}", kx[i], ky[i], z[i]) for i in range(n)]
        for model in ("similarity", "affine"):
            t = time.perf_counter()
            f = griv.fit("gb-west", "rdn2008-utm32", src, dst, model=model, vertical="offset")
            dt = time.perf_counter() - t
            print(f"{n:>7} points  {model:<10}  {dt:8.3f} s   sigma0 {f.sigma0:.4f} m", flush=True)


if __name__ == "__main__":
    main()

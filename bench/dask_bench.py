#!/usr/bin/env python3
"""griv.dask.convert_frame on a LocalCluster against one process, same run.

  PYTHONPATH=build/<dir>/python /usr/bin/python3 bench/dask_bench.py [points] [partitions]

10,000,000 WGS84 points (by default) in 40 partitions, each made from its own
seed where it is converted (as workers read their own files), converted to
gb-west and utm33-wgs84 (two datums):
1. one process: each partition in turn, griv.convert_frame with threads=1;
2. the cluster: distributed.LocalCluster(n_workers=2, threads_per_worker=1,
   processes=True), griv.dask.convert_frame over dd.from_map (the cluster
   started and its workers warmed up before the clock starts).
3. the machine's ceiling for the cluster: the partitions split between two
   plain processes started at once (no Dask).
Each side keeps only a per-partition sum of the eastings (the same numbers on
every side, checked), so no frame crosses a process. It prints the times and
the ratios one process / cluster and one process / two plain processes (2.0
when two processors are free; on a shared machine the second ratio shows how
much of the first the machine allowed). Nothing is asserted; the figures depend on the machine and its load.
"""
import sys
import time

import numpy as np
import pandas as pd

import griv

TO = "gb-west,utm33-wgs84"


def make(seed, size):
    """A partition of points over central Italy; its index continues the others'."""
    rng = np.random.default_rng(seed)
    return pd.DataFrame({
        "lat": 41.0 + 3.0 * rng.random(size),
        "lon": 10.0 + 4.5 * rng.random(size),
        "h": 1000.0 * rng.random(size),
    }, index=pd.RangeIndex(seed * size, (seed + 1) * size))


def one_process(parts, size, seeds=None):
    sums = []
    for seed in (range(parts) if seeds is None else seeds):
        out = griv.convert_frame(make(seed, size), "wgs84", TO, ["lat", "lon", "h"], threads=1)
        sums.append(out["gb-west_e"].sum())
    return sums


def two_processes(parts, size):
    """The machine's own ceiling: the partitions split between two plain
    processes (no Dask), even ones to the first, odd ones to the second."""
    import concurrent.futures
    import multiprocessing

    with concurrent.futures.ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        list(pool.map(one_process, [1, 1], [1000, 1000]))  # both started and warm
        t = time.perf_counter()
        halves = list(pool.map(one_process, [parts] * 2, [size] * 2,
                               [range(0, parts, 2), range(1, parts, 2)]))
        elapsed = time.perf_counter() - t
    sums = [None] * parts
    sums[0::2], sums[1::2] = halves
    return sums, elapsed


def on_cluster(parts, size):
    import dask.dataframe as dd

    ddf = dd.from_map(make, range(parts), size=size, meta=make(0, 0),
                      divisions=[s * size for s in range(parts)] + [parts * size - 1])
    out = griv.dask.convert_frame(ddf, "wgs84", TO, ["lat", "lon", "h"])
    return out["gb-west_e"].map_partitions(lambda s: pd.Series([s.sum()]),
                                           meta=("sum", "float64")).compute().tolist()


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 10_000_000
    parts = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    size = n // parts
    from distributed import Client, LocalCluster

    print(f"griv {griv.__version__}: {parts * size:,} points in {parts} partitions, "
          f"wgs84 -> {TO}")
    t = time.perf_counter()
    single = one_process(parts, size)
    t_one = time.perf_counter() - t
    print(f"  one process (threads=1):        {t_one:7.2f} s  {parts * size / t_one:12,.0f} points/s")

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster):
        on_cluster(2, 1000)  # the workers import pandas and griv
        t = time.perf_counter()
        spread = on_cluster(parts, size)
        t_cluster = time.perf_counter() - t
    print(f"  LocalCluster, 2 workers x 1:    {t_cluster:7.2f} s  {parts * size / t_cluster:12,.0f} points/s")
    split, t_two = two_processes(parts, size)
    print(f"  two plain processes at once:    {t_two:7.2f} s  {parts * size / t_two:12,.0f} points/s")
    same = [a.hex() for a in single] == [b.hex() for b in spread] == [c.hex() for c in split]
    print(f"  same numbers: {same}; ratio one process / cluster {t_one / t_cluster:.2f}; "
          f"one process / two plain processes {t_one / t_two:.2f} (what this machine gives "
          f"two processes now; 2.0 on two free processors)")


if __name__ == "__main__":
    main()

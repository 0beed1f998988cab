"""griv.dask.convert_frame: griv.convert_frame over a Dask DataFrame.

Each partition is a pandas frame converted by griv.convert_frame on whichever
worker holds it; the result's meta (columns and dtypes) is built from the
catalogue, so Dask never runs a conversion to learn it. Nothing here depends
on the scheduler: the same graph runs on the local threads, on a
distributed.LocalCluster or on a cluster reached by distributed.Client.
"""
from . import _frames


def _dask_dataframe():
    try:
        import dask.dataframe
    except ImportError as e:  # pragma: no cover - depends on the installation
        raise ImportError(
            "griv.dask needs Dask's DataFrame (Debian: python3-dask, python3-pandas; "
            "python3-distributed for clusters)") from e
    return dask.dataframe


def convert_frame(ddf, from_, to=None, columns=None, profile="exact", keep=True, *,
                  errors="raise", mgrs_digits=5, threads=1, axes=None, geoid=None,
                  height="ellipsoidal"):
    """griv.convert_frame on every partition of a Dask DataFrame: a lazy Dask
    DataFrame with the input's index, divisions and columns followed by the
    converted ones. The arguments are griv.convert_frame's; they are checked
    here, before anything runs. threads is 1 by default: Dask already gives
    each worker thread a partition of its own (threads=None lets each call
    use every processor of its machine). geoid and height as in
    griv.convert_frame (a cluster's workers open a geoid given by its path,
    which must be readable there).

    With errors="raise" a bad row raises ValueError naming its index label when
    the result is computed; errors="nan" gives NaN ("" for MGRS text) there.

    >>> import dask.dataframe as dd, pandas as pd, griv
    >>> df = pd.DataFrame({"code": ["P1", "P2", "P3"], "lat": [43.5, 42.76, 41.9],
    ...                    "lon": [11.25, 12.5, 12.49]})
    >>> ddf = dd.from_pandas(df, npartitions=2)
    >>> out = griv.dask.convert_frame(ddf, "wgs84", to="utm33-wgs84")
    >>> list(out.columns[-5:])
    ['utm33-wgs84_e', 'utm33-wgs84_n', 'utm33-wgs84_h', 'utm33-wgs84_conv', 'utm33-wgs84_k']
    >>> out.compute()["utm33-wgs84_e"].round(3).tolist()
    [196822.175, 295432.65, 291795.317]
    """
    dd = _dask_dataframe()
    if not isinstance(ddf, dd.DataFrame):
        raise TypeError(f"griv.dask.convert_frame takes a Dask DataFrame, not {type(ddf).__name__}")
    if errors not in ("raise", "nan"):
        raise ValueError(f'errors must be "raise" or "nan", not "{errors}"')
    if threads is not None and threads < 1:
        raise ValueError(f"threads must be 1 or more (or None), not {threads}")
    if not 1 <= mgrs_digits <= 5:
        raise ValueError(f"MGRS digits must be 1 to 5, not {mgrs_digits}")
    if profile not in ("exact", "classic"):
        raise ValueError(f'profile must be "exact" or "classic", not "{profile}"')
    if height not in ("ellipsoidal", "orthometric"):
        raise ValueError(f'height must be "ellipsoidal" or "orthometric", not "{height}"')
    if height == "orthometric" and geoid is None:
        raise ValueError('height="orthometric" needs a geoid')
    p = _frames.plan(ddf.columns, from_, to, columns, axes, orthometric=geoid is not None)
    meta = _frames.empty_result(ddf._meta, p, keep)
    return ddf.map_partitions(
        _frames.convert_frame, from_, to, columns, profile, keep,
        errors=errors, mgrs_digits=mgrs_digits, threads=threads, axes=axes, geoid=geoid,
        height=height, meta=meta, enforce_metadata=False, transform_divisions=False,
        align_dataframes=False)

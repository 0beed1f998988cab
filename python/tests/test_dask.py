"""griv.dask.convert_frame on a distributed.LocalCluster of two worker
processes: the same frame, bit for bit, as griv.convert_frame in one process."""
import numpy as np
import pytest

import griv

pd = pytest.importorskip("pandas", reason="griv.dask needs pandas (Debian: python3-pandas)")
dd = pytest.importorskip("dask.dataframe", reason="griv.dask needs Dask (Debian: python3-dask)")
distributed = pytest.importorskip(
    "distributed", reason="the cluster test needs distributed (Debian: python3-distributed)")
from dask import delayed  # noqa: E402

# distributed 2022.12 on Debian's tornado warns when it starts a loop.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture(scope="module")
def client():
    # The one cluster of the suite: two processes of one thread each.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as c:
            yield c


def points(n, seed):
    """n points over central Italy with a shuffled, gapped index, an extra
    column, missing heights and a few bad rows of each kind."""
    rng = np.random.default_rng(seed)
    df = pd.DataFrame({
        "code": [f"P{i}" for i in range(n)],
        "lat": 41.0 + 3.0 * rng.random(n),
        "lon": 10.0 + 4.5 * rng.random(n),
        "h": np.where(rng.random(n) < 0.2, np.nan, 1000.0 * rng.random(n)),
        "survey": rng.integers(0, 5, n),
    }, index=pd.Index(rng.permutation(n) * 7 + 3, name="row"))
    df.iloc[5, 1] = 95.0      # latitude beyond 90
    df.iloc[17, 2] = np.nan   # missing longitude
    df.iloc[n - 2, 3] = np.inf
    return df.sort_index()  # Dask's partitions follow a sorted index


def same_frames(got, want):
    """Equal frames: index, columns, dtypes, numbers to the last bit, text."""
    assert got.index.equals(want.index) and got.index.name == want.index.name
    assert list(got.columns) == list(want.columns)
    assert got.dtypes.equals(want.dtypes)
    for c in want.columns:
        a, b = got[c].to_numpy(), want[c].to_numpy()
        if b.dtype.kind == "f":
            assert np.array_equal(a.view("int64"), b.view("int64")), c
        else:
            assert list(a) == list(b), c


@pytest.mark.parametrize("to, keep, profile", [
    (None, True, "exact"),                            # every system, MGRS text included
    ("gb-west,utm33-ed50,cat-siena", False, "classic"),
])
def test_cluster_equals_one_process(client, to, keep, profile):
    df = points(2_000, seed=21)
    ddf = dd.from_pandas(df, npartitions=5)
    lazy = griv.dask.convert_frame(ddf, "wgs84", to=to, columns="code,lat,lon,h",
                                   keep=keep, profile=profile, errors="nan")
    want = griv.convert_frame(df, "wgs84", to=to, columns="code,lat,lon,h", keep=keep,
                              profile=profile, errors="nan")
    # The meta is the result's: columns, dtypes, index.
    assert list(lazy.columns) == list(want.columns)
    assert lazy.dtypes.equals(want.dtypes)
    assert lazy.divisions == ddf.divisions
    got = client.compute(lazy).result()
    same_frames(got, want)
    # The bad rows are there, blank, and the others converted.
    blank = got.iloc[:, -2].isna()
    assert blank.sum() == 3 and blank.to_numpy()[want.iloc[:, -2].isna().to_numpy()].all()


def test_a_bad_row_raises_on_the_cluster_naming_its_label(client):
    df = points(2_000, seed=4)
    df = df[np.isfinite(df["lon"]) & ~np.isinf(df["h"])]  # one bad row left: which is raised
    label = df.index[df["lat"].gt(90)][0]
    lazy = griv.dask.convert_frame(dd.from_pandas(df, npartitions=3), "wgs84", "gb-east",
                                   columns=["code", "lat", "lon", "h"])
    with pytest.raises(ValueError, match=rf"row {label} \(position \d+\): latitude beyond 90"):
        client.compute(lazy).result()


def test_nothing_is_computed_to_build_the_result():
    def never():
        raise AssertionError("a partition was computed")

    meta = pd.DataFrame({"lat": pd.Series([], dtype="float64"),
                         "lon": pd.Series([], dtype="float64"),
                         "code": pd.Series([], dtype=object)})
    ddf = dd.from_delayed([delayed(never)(), delayed(never)()], meta=meta, verify_meta=False)
    out = griv.dask.convert_frame(ddf, "wgs84", "utm32-wgs84,mgrs-ed50",
                                  columns=["code", "lat", "lon"], keep=False)
    assert list(out.columns) == ["code", "utm32-wgs84_e", "utm32-wgs84_n", "utm32-wgs84_h",
                                 "utm32-wgs84_conv", "utm32-wgs84_k", "mgrs-ed50"]
    assert [str(t) for t in out.dtypes] == ["object"] + ["float64"] * 5 + ["object"]
    assert out.npartitions == 2


@pytest.mark.parametrize("kwargs, error, message", [
    ({"from_": "nowhere"}, ValueError, "unknown system 'nowhere'"),
    ({"columns": "lat,longitude"}, ValueError, "no column named .longitude."),
    ({"errors": "skip"}, ValueError, "errors must be"),
    ({"threads": 0}, ValueError, "threads must be"),
    ({"mgrs_digits": 0}, ValueError, "MGRS digits"),
    ({"profile": "fast"}, ValueError, "profile must be"),
])
def test_arguments_are_checked_before_anything_runs(kwargs, error, message):
    ddf = dd.from_pandas(points(50, seed=1), npartitions=2)
    args = {"from_": "wgs84", "to": "gb-west", "columns": "code,lat,lon,h"} | kwargs
    with pytest.raises(error, match=message):
        griv.dask.convert_frame(ddf, **args)
    with pytest.raises(TypeError, match="Dask DataFrame"):
        griv.dask.convert_frame(points(50, seed=1), "wgs84")

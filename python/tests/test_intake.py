"""The intake's table rules as the pandas and Dask front ends read a frame by
them: the same columns by name, the same fields read, the same defaults."""
import inspect

import numpy as np
import pandas as pd
import pytest

import griv
import griv.dask

dd = pytest.importorskip("dask.dataframe")


def test_dask_defaults_follow_convert_frame():
    # Every argument the two share has the same default but threads (Dask
    # gives each worker a partition: 1 there), and the default call gives the
    # same columns, dtypes and values.
    pandas_sig = inspect.signature(griv.convert_frame).parameters
    dask_sig = inspect.signature(griv.dask.convert_frame).parameters
    shared = [n for n in pandas_sig if n in dask_sig and n not in ("df", "ddf")]
    assert set(shared) == set(pandas_sig) - {"df"}
    for name in shared:
        if name != "threads":
            assert dask_sig[name].default == pandas_sig[name].default, name
    df = pd.DataFrame({"station": ["S1", "S2", "S3"], "lat": [43.5, 42.76, 41.9],
                       "lon": [11.25, 12.5, 12.49], "h": [100.0, 0.0, 50.0],
                       "n_obs": [3, 4, 5], "surveyed": ["2024-01-02", "2024-02-03", "x"]})
    want = griv.convert_frame(df, "wgs84", "gb-west")
    got = griv.dask.convert_frame(dd.from_pandas(df, npartitions=2), "wgs84", "gb-west").compute()
    pd.testing.assert_frame_equal(got, want, check_exact=True)


# Frames whose columns are found by name as griv convert finds them in a
# header, each giving the point P1 of the same ground position.
NAMED = [
    ({"station": ["P1"], "lat": [43.5], "lon": [11.25], "h": [100.0], "n_obs": [3],
      "surveyed": ["2024-01-02"]}, "wgs84"),
    ({"id": ["P1"], "x": [7.0], "lat": [43.5], "lon": [11.25]}, "wgs84"),
    ({"code": ["P1"], "lon": [11.25], "lat": [43.5]}, "wgs84"),
    ({"code": ["P1"], "wgs84_lat": [43.5], "wgs84_lon": [11.25]}, "wgs84"),
    ({"code": ["P1"], "lat": ["43,5"], "lon": ["11,25"]}, "wgs84"),
    ({"code": ["P1"], "lat": ["43°30'00\""], "lon": ["11°15'"]}, "wgs84"),
]


@pytest.mark.parametrize("columns, source", NAMED)
def test_columns_by_name_and_text_fields_read_by_the_intake(columns, source):
    out = griv.convert_frame(pd.DataFrame(columns), source, "gb-west")
    h = columns["h"][0] if "h" in columns else np.nan
    e, n, _ = griv.convert("wgs84", "gb-west", 43.5, 11.25, h)
    assert out["gb-west_e"].iloc[0] == pytest.approx(float(e), abs=1e-6)
    assert out["gb-west_n"].iloc[0] == pytest.approx(float(n), abs=1e-6)


def test_cadastral_x_y_read_as_cadastral_unless_axes_says_gis():
    df = pd.DataFrame({"code": ["PF01"], "x": [8420.0], "y": [-6310.0]})
    cad = griv.convert_frame(df, "cat-siena", "rdn2008-utm32")
    gis = griv.convert_frame(df, "cat-siena", "rdn2008-utm32", axes="gis")
    want_cad = griv.convert("cat-siena", "rdn2008-utm32", 8420.0, -6310.0)
    want_gis = griv.convert("cat-siena", "rdn2008-utm32", -6310.0, 8420.0)
    assert cad["rdn2008-utm32_e"].iloc[0] == pytest.approx(float(want_cad[0]), abs=1e-6)
    assert gis["rdn2008-utm32_e"].iloc[0] == pytest.approx(float(want_gis[0]), abs=1e-6)


def test_a_bad_text_field_is_a_field_error_with_its_row_and_column():
    df = pd.DataFrame({"code": ["a", "b"], "lat": ["43.5", "1.043.500,5"], "lon": ["11", "12"]},
                      index=[10, 20])
    with pytest.raises(griv.FieldError, match="thousands separators") as e:
        griv.convert_frame(df, "wgs84", "gb-west")
    assert isinstance(e.value, ValueError)
    assert (e.value.index, e.value.position, e.value.field) == (20, 1, "lat")
    out = griv.convert_frame(df, "wgs84", "gb-west", errors="nan")
    assert np.isnan(out.loc[20, "gb-west_e"]) and not np.isnan(out.loc[10, "gb-west_e"])


def test_array_errors_carry_their_position_and_reason():
    with pytest.raises(griv.FieldError) as e:
        griv.convert("wgs84", "gb-west", [43.5, 95.0, 43.0], [11.0, 11.0, 11.0])
    assert isinstance(e.value, ValueError)
    assert e.value.position == 1
    assert "latitude" in e.value.reason and "at index" not in e.value.reason
    with pytest.raises(griv.FieldError) as e2:
        griv.convert("wgs84", "gb-west", [[43.5, 43.0], [95.0, 43.0]], 11.0)
    assert e2.value.position == (1, 0)

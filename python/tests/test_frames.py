"""griv.convert_frame on pandas frames: values against convert_all, the layout
rules of griv convert, bad rows, and what the frame keeps."""
import subprocess
import sys

import numpy as np
import pytest

import griv

pd = pytest.importorskip("pandas", reason="convert_frame needs pandas (Debian: python3-pandas)")

SYSTEMS = {s.key: s for s in griv.systems()}

# code, latitude, longitude, height (NaN: none), an extra text and an extra number
ROWS = [
    ("P1", 43.5, 11.25, 100.0, "Siena", 1),
    ("P2", 42.76, 12.5, np.nan, "Viterbo", 2),
    ("P3", 41.902782, 12.496366, 52.0, "Roma", 3),
    ("P4", 44.40565, 8.946256, -3.5, "Genova", 4),
    ("P5", 42.8136, 10.315, np.nan, "Elba", 5),
]
INDEX = pd.Index(["e", "a", "d", "b", "c"], name="site")  # neither default nor sorted


def frame():
    code, lat, lon, h, town, n = zip(*ROWS)
    return pd.DataFrame({"code": code, "lat": lat, "lon": lon, "h": h,
                         "town": town, "n": np.array(n, dtype="int32")}, index=INDEX)


def bits(values):
    return np.asarray(values, dtype="float64").view("int64")


def assert_same_column(got, want):
    """float64 to the last bit (NaN where NaN), or equal text."""
    got = np.asarray(got)
    want = np.asarray(want)
    if want.dtype.kind == "f":
        assert got.dtype == np.float64
        assert np.array_equal(np.isnan(got), np.isnan(want))
        ok = ~np.isnan(want)
        assert np.array_equal(bits(got[ok]), bits(want[ok]))
    else:
        assert got.dtype == object
        assert list(got) == list(want)


# ---------------------------------------------------------------------------
# Values and what the result keeps

@pytest.mark.parametrize("to, profile", [
    (None, "exact"),
    ("gb-west,mgrs-wgs84", "exact"),
    (["utm33-wgs84", "cat-siena", "ed50"], "classic"),
    ("rdn2008-italy", "exact"),
])
def test_values_equal_convert_all_and_the_frame_keeps_index_and_columns(to, profile):
    df = frame()
    before = df.copy(deep=True)
    out = griv.convert_frame(df, "wgs84", to=to, columns=["code", "lat", "lon", "h"],
                             profile=profile)
    keys = (list(SYSTEMS) if to is None else
            to.split(",") if isinstance(to, str) else to)
    added = [c for k in keys for c in SYSTEMS[k].columns]
    assert list(out.columns) == list(df.columns) + added
    assert out.index.equals(df.index) and out.index.name == "site"
    for c in df.columns:
        assert out[c].dtype == df[c].dtype
        assert out[c].tolist() == df[c].tolist() or c == "h"
    assert_same_column(out["h"], df["h"])
    want = griv.convert_all("wgs84", df["lat"].to_numpy(), df["lon"].to_numpy(),
                            df["h"].to_numpy(), targets=keys, profile=profile)
    for name in added:
        assert_same_column(out[name].to_numpy(), want[name])
    # The input is untouched, and the result is a frame of its own.
    pd.testing.assert_frame_equal(df, before)
    out.iloc[0, [1, 2, 3, 5]] = [-1.0, -2.0, -3.0, 99]
    pd.testing.assert_frame_equal(df, before)


def test_nan_height_means_none():
    out = griv.convert_frame(frame(), "wgs84", "utm33-wgs84", columns=["code", "lat", "lon", "h"])
    none = frame()["h"].isna().to_numpy()
    assert out["utm33-wgs84_h"].isna().to_numpy().tolist() == none.tolist()
    # The horizontal position is that of height 0, as convert gives it.
    e, n, _ = griv.convert("wgs84", "utm33-wgs84", frame()["lat"], frame()["lon"], 0.0)
    assert_same_column(out["utm33-wgs84_e"].to_numpy()[none], e[none])
    assert_same_column(out["utm33-wgs84_n"].to_numpy()[none], n[none])


def test_without_a_height_column_every_height_is_nan():
    df = frame()[["code", "lat", "lon"]]
    out = griv.convert_frame(df, "wgs84", "gb-east")
    assert out["gb-east_h"].isna().all()
    assert not out["gb-east_e"].isna().any()


def test_keep_false_keeps_the_code_alone():
    out = griv.convert_frame(frame(), "wgs84", "cat-roma", columns=["code", "lat", "lon", "h"],
                             keep=False)
    assert list(out.columns) == ["code", "cat-roma_x", "cat-roma_y", "cat-roma_h"]
    assert out.index.equals(INDEX)
    out = griv.convert_frame(frame(), "wgs84", "cat-roma", columns=["lat", "lon"], keep=False)
    assert list(out.columns) == ["cat-roma_x", "cat-roma_y", "cat-roma_h"]


def test_a_converted_column_replaces_an_input_column_of_its_name():
    df = frame()
    df["gb-west_e"] = -1.0
    out = griv.convert_frame(df, "wgs84", "gb-west", columns=["code", "lat", "lon", "h"])
    assert list(out.columns).count("gb-west_e") == 1
    assert (out["gb-west_e"] > 1_000_000).all()


def test_dtypes_and_an_empty_frame():
    df = frame().iloc[:0]
    out = griv.convert_frame(df, "wgs84", "utm32-wgs84,mgrs-ed50",
                             columns=["code", "lat", "lon", "h"])
    assert len(out) == 0
    assert [str(t) for t in out.dtypes[-6:]] == ["float64"] * 5 + ["object"]
    full = griv.convert_frame(frame(), "wgs84", "utm32-wgs84,mgrs-ed50",
                              columns=["code", "lat", "lon", "h"])
    assert out.dtypes.equals(full.dtypes)


def test_the_same_values_on_one_thread_and_many():
    rng = np.random.default_rng(5)
    n = 70_000  # over four shares of the threaded loop
    df = pd.DataFrame({"lat": 41 + 3 * rng.random(n), "lon": 10 + 4 * rng.random(n)},
                      index=pd.RangeIndex(10, 10 + 3 * n, 3))
    df.loc[df.index[40_000], "lat"] = 91.0  # a bad row in a later share
    one = griv.convert_frame(df, "wgs84", "gb-west,mgrs-wgs84", columns=["lat", "lon"],
                             errors="nan", threads=1)
    many = griv.convert_frame(df, "wgs84", "gb-west,mgrs-wgs84", columns=["lat", "lon"],
                              errors="nan", threads=4)
    pd.testing.assert_frame_equal(one, many, check_exact=True)
    assert one["gb-west_e"].isna().sum() == 1
    with pytest.raises(ValueError, match=rf"row {df.index[40_000]} \(position 40000\)"):
        griv.convert_frame(df, "wgs84", "gb-west", columns=["lat", "lon"], threads=4)


# ---------------------------------------------------------------------------
# Where the points are: griv convert's rules

LAYOUTS = [
    # columns=, frame columns, expected (code, c1, c2, h) labels
    (None, ["id", "lat", "lon"], ("id", "lat", "lon", None)),
    (None, ["id", "lat", "lon", "quota"], ("id", "lat", "lon", "quota")),
    ("id,lat,lon,quota", ["quota", "lon", "lat", "id", "x"], ("id", "lat", "lon", "quota")),
    (" id , Lat,LON", [" ID", "lat", "Lon ", "x"], (" ID", "lat", "Lon ", None)),
    ("lat,lon", ["x", "lon", "lat"], (None, "lat", "lon", None)),
    ("1,3,2", ["id", "lon", "lat"], ("id", "lat", "lon", None)),
    ("-,2,3,4", ["id", "lat", "lon", "h"], (None, "lat", "lon", "h")),
    (["lat", "lon"], ["lon", "lat", "x"], (None, "lat", "lon", None)),
    ([None, "lat", "lon", "h"], ["h", "lat", "lon"], (None, "lat", "lon", "h")),
    ([0, 2, 1], [0, 1, 2], (0, 2, 1, None)),
    # A list's names not among the labels as they are: by the intake's rule
    # (case and blanks around ignored), as in the --columns text.
    ([" id ", "LAT", "Lon"], [" ID", "lat", "Lon ", "x"], (" ID", "lat", "Lon ", None)),
    (["code", "nord", "est", None], ["Code", "Est", "Nord"], ("Code", "Nord", "Est", None)),
    (["3", "1", "2"], ["a", "3", "1", "2"], ("3", "1", "2", None)),
]


@pytest.mark.parametrize("columns, labels, expected", LAYOUTS)
def test_layouts(columns, labels, expected):
    p = griv._frames.plan(pd.Index(labels), "wgs84", "wgs84", columns)
    assert (p.code, p.c1, p.c2, p.h) == expected


@pytest.mark.parametrize("columns, labels, message", [
    (None, ["a", "b"], "2 columns and names no coordinates"),
    (None, ["a", "b", "c", "d", "e"], "5 columns"),
    ("lat", ["lat", "lon"], "columns takes"),
    ("a,b,c,d,e", ["a", "b", "c", "d", "e"], "columns takes"),
    ("id,lat,lon", ["id", "lat", "longitude"], "no column named .lon. in the header"),
    ("1,2,7", ["a", "b", "c"], "column number 7"),
    (["id", None, "lon"], ["id", "lat", "lon"], "must name the coordinates"),
    (["id", "lat", "longitude"], ["id", "lat", "lon"], "no column named .longitude."),
    # A number that is no label is no position: a list names labels.
    (["1", "2"], ["a", "b"], "no column named .1."),
    (["id", "lat,lon"], ["id", "lat", "lon"], "no column named .lat,lon."),
])
def test_layouts_that_do_not_fit(columns, labels, message):
    with pytest.raises(ValueError, match=message):
        griv.convert_frame(pd.DataFrame(columns=labels), "wgs84", "gb-west", columns)


def test_names_that_are_not_systems():
    with pytest.raises(ValueError, match="unknown system 'nowhere'"):
        griv.convert_frame(frame(), "nowhere", "gb-west", columns=["lat", "lon"])
    with pytest.raises(ValueError, match="unknown system 'gb-north'"):
        griv.convert_frame(frame(), "wgs84", "gb-west,gb-north", columns=["lat", "lon"])
    with pytest.raises(TypeError, match="DataFrame"):
        griv.convert_frame(frame()["lat"], "wgs84", "gb-west")


def test_systems_named_by_epsg_and_letter_and_grid_sources():
    df = frame()
    by_epsg = griv.convert_frame(df, "EPSG:4326", "EPSG:3003", columns=["code", "lat", "lon", "h"])
    by_key = griv.convert_frame(df, "wgs84", "gb-west", columns=["code", "lat", "lon", "h"])
    pd.testing.assert_frame_equal(by_epsg, by_key, check_exact=True)
    # A grid source: easting, northing, and back.
    grid = by_key[["code", "gb-west_e", "gb-west_n", "gb-west_h"]]
    back = griv.convert_frame(grid, "gb-west", "wgs84")
    e, n, h = (by_key[c].to_numpy() for c in ("gb-west_e", "gb-west_n", "gb-west_h"))
    want = griv.convert("gb-west", "wgs84", e, n, h)
    for name, values in zip(SYSTEMS["wgs84"].columns, want):
        assert_same_column(back[name].to_numpy(), values)


def test_mgrs_source_with_code_reference_and_height():
    df = pd.DataFrame({"code": ["a", "b", "c"],
                       "ref": ["33TUJ4172336061", "33tuj 41723 36061", None],
                       "h": [10.0, np.nan, 5.0]}, index=[7, 8, 9])
    out = griv.convert_frame(df, "mgrs-wgs84", "wgs84,mgrs-wgs84", errors="nan")
    want = griv.convert_all("mgrs-wgs84", ["33TUJ4172336061"] * 2, h=[10.0, np.nan],
                            targets=["wgs84", "mgrs-wgs84"])
    for name in want:
        assert_same_column(out[name].to_numpy()[:2], want[name])
    assert np.isnan(out.loc[8, "wgs84_h"]) and not np.isnan(out.loc[7, "wgs84_h"])
    # The missing reference is a bad row.
    assert out.loc[9, ["wgs84_lat", "wgs84_lon", "wgs84_h"]].isna().all()
    assert out.loc[9, "mgrs-wgs84"] == ""
    with pytest.raises(ValueError, match="row 9 \\(position 2\\)"):
        griv.convert_frame(df, "mgrs-wgs84", "wgs84")


# ---------------------------------------------------------------------------
# Bad rows

BAD = [
    # what goes into row "d" (position 2), and the reason a raise names
    ({"lat": np.nan}, "finite"),
    ({"lat": 95.0}, "latitude beyond 90"),
    ({"lon": np.inf}, "finite"),
    ({"lat": "abc"}, "column 'lat': latitude: not a number"),
    ({"h": "high"}, "column 'h': height: not a number"),
    ({"h": np.inf}, "finite"),
]


@pytest.mark.parametrize("change, reason", BAD)
def test_a_bad_row_raises_naming_its_label_or_holds_nan(change, reason):
    df = frame()
    for column, value in change.items():
        if isinstance(value, str):
            df[column] = df[column].astype(object)
        df.loc["d", column] = value
    cols = ["code", "lat", "lon", "h"]
    with pytest.raises(ValueError, match=rf"row 'd' \(position 2\): .*{reason}"):
        griv.convert_frame(df, "wgs84", "utm33-wgs84,mgrs-wgs84", columns=cols)
    out = griv.convert_frame(df, "wgs84", "utm33-wgs84,mgrs-wgs84", columns=cols, errors="nan")
    numbers = [c for c in SYSTEMS["utm33-wgs84"].columns]
    assert out.loc["d", numbers].isna().all()
    assert out.loc["d", "mgrs-wgs84"] == ""
    # Every other row as in the frame without the bad one.
    good = griv.convert_frame(frame().drop(index="d"), "wgs84", "utm33-wgs84,mgrs-wgs84",
                              columns=cols)
    for name in numbers + ["mgrs-wgs84"]:
        assert_same_column(out.drop(index="d")[name].to_numpy(), good[name].to_numpy())
    assert out.drop(index="d")["mgrs-wgs84"].str.len().eq(15).all()


def test_numbers_as_text_are_read():
    df = frame()
    text = df.assign(lat=df["lat"].map(repr), lon=df["lon"].map(repr))
    cols = ["code", "lat", "lon", "h"]
    pd.testing.assert_frame_equal(
        griv.convert_frame(text, "wgs84", "gb-west", cols).drop(columns=["lat", "lon"]),
        griv.convert_frame(df, "wgs84", "gb-west", cols).drop(columns=["lat", "lon"]),
        check_exact=True)


@pytest.mark.parametrize("kwargs, message", [
    ({"errors": "ignore"}, "errors must be"),
    ({"profile": "fast"}, "profile must be"),
    ({"mgrs_digits": 6}, "MGRS digits"),
    ({"threads": 0}, "threads must be"),
])
def test_bad_options(kwargs, message):
    with pytest.raises(ValueError, match=message):
        griv.convert_frame(frame(), "wgs84", "gb-west", ["code", "lat", "lon", "h"], **kwargs)


def test_import_griv_needs_no_pandas_and_convert_frame_says_what_is_missing():
    code = (
        "import sys\n"
        "sys.modules['pandas'] = None\n"  # as if pandas were not installed
        "import griv\n"
        "print(griv.convert('wgs84', 'gb-west', 43.0, 12.0)[0] > 0)\n"
        "try:\n"
        "    griv.convert_frame(None, 'wgs84')\n"
        "except ImportError as e:\n"
        "    print(e)\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert done.stdout.splitlines() == [
        "True", "griv.convert_frame needs pandas (Debian: python3-pandas)"]

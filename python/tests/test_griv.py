"""The Python module against the C++ library, on a table of points in central Italy."""
import ast
import importlib
import inspect
import math
import pathlib
import re
import threading

import numpy as np
import pytest

import griv

SYSTEMS = griv.systems()
KEYS = [s.key for s in SYSTEMS]
NUMERIC = [s.key for s in SYSTEMS if s.kind != "mgrs"]
MGRS = [s.key for s in SYSTEMS if s.kind == "mgrs"]

# WGS84 latitude, longitude, ellipsoidal height: towns, cadastral origins, coast
# and mountains of the area, and one point on each side of the 12 degree meridian.
PLACES = [
    (41.902782, 12.496366, 52.0),    # Rome
    (43.769562, 11.255814, 95.5),    # Florence
    (43.318809, 11.330757, 366.25),  # Siena
    (42.813600, 10.315000, 12.0),    # Portoferraio, Elba
    (42.287000, 13.476000, 1021.0),  # Ocre
    (44.405650, 8.946256, 60.0),     # Genoa
    (43.110717, 12.390828, 540.0),   # Perugia
    (42.461790, 14.216090, 48.0),    # Pescara
    (42.583000, 11.999999, 300.0),   # west of 12 E
    (42.583000, 12.000001, 300.0),   # east of 12 E
    (42.365000, 10.916000, -3.5),    # Montecristo, below the ellipsoid
]


def same(a, b):
    """Equal to the last bit (NaN equals NaN)."""
    a, b = float(a), float(b)
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return a.hex() == b.hex()


def hexes(*values):
    return " ".join(float(v).hex() for v in values)


def points_in(system):
    """The table of places in `system`'s own coordinates (the module's own
    conversion; both sides of every comparison below start from these numbers)."""
    lat, lon, h = (np.array(c) for c in zip(*PLACES))
    if system == "wgs84":
        return lat, lon, h
    return griv.convert("wgs84", system, lat, lon, h)


def columns_from_words(words):
    """A reference answer of convert_all, as {column: value} in catalogue order."""
    out = {}
    for i, s in enumerate(SYSTEMS):
        c1, c2, h, conv, k, ref = words[6 * i:6 * i + 6]
        if s.kind == "mgrs":
            out[s.key] = "" if ref == "-" else ref
            continue
        values = {"geographic": [c1, c2, h], "grid": [c1, c2, h, conv, k], "cadastral": [c1, c2, h]}[s.kind]
        for name, v in zip(s.columns, values):
            out[name] = float.fromhex(v)
    return out


# ---------------------------------------------------------------------------
# The catalogue

def test_systems_match_the_library(reference):
    answers = reference.ask([f"cat {k}" for k in KEYS])
    kinds = ["geographic", "grid", "cadastral", "mgrs"]
    for s, words in zip(SYSTEMS, answers):
        key, epsg, letter, kind, datum, rest = " ".join(words).split("|", 5)
        description, columns = rest.split("|")
        assert s.key == key
        assert s.epsg == (int(epsg) or None)
        assert s.letter == (None if letter == "-" else letter)
        assert s.kind == kinds[int(kind)]
        assert s.datum == datum
        assert s.description == description
        expected = tuple(c for c in columns.split(",") if c) or (key,)
        assert s.columns == expected


def test_every_system_is_found_by_key_epsg_and_letter():
    for s in SYSTEMS:
        names = [s.key, s.key.upper(), f"  {s.key} "]
        if s.epsg:
            names += [f"EPSG:{s.epsg}", f"epsg:{s.epsg}"]
        if s.letter:
            names += [s.letter, s.letter.lower()]
        for name in names:
            if s.kind == "mgrs":
                out = griv.convert_all(name, "33TUJ4172336061", targets=[s.key])
                assert list(out) == [s.key]
            else:
                out = griv.convert_all("wgs84", 43.0, 12.0, targets=[name])
                assert list(out) == list(s.columns)


# ---------------------------------------------------------------------------
# Values: every system against the C++ library, scalar and array paths

def test_convert_equals_the_library_for_every_pair(reference):
    requests, cases = [], []
    for src in NUMERIC:
        c1, c2, h = points_in(src)
        for tgt in NUMERIC:
            for i in range(len(PLACES)):
                requests.append(f"one {src} {tgt} {hexes(c1[i], c2[i], h[i])}")
                cases.append((src, tgt, i, c1[i], c2[i], h[i]))
    answers = reference.ask(requests)
    for (src, tgt, i, a, b, c), words in zip(cases, answers):
        assert words is not None, (src, tgt, i)
        got = griv.convert(src, tgt, float(a), float(b), float(c))
        assert isinstance(got, tuple) and all(isinstance(v, float) for v in got)
        for g, w in zip(got, words):
            assert same(g, float.fromhex(w)), (src, tgt, i, got, words)


def test_array_path_equals_scalar_path_for_every_pair():
    for src in NUMERIC:
        c1, c2, h = points_in(src)
        for tgt in NUMERIC:
            arrays = griv.convert(src, tgt, c1, c2, h)
            for i in range(len(PLACES)):
                scalar = griv.convert(src, tgt, float(c1[i]), float(c2[i]), float(h[i]))
                for k in range(3):
                    assert same(arrays[k][i], scalar[k]), (src, tgt, i, k)


@pytest.mark.parametrize("digits", [5, 3, 1])
def test_convert_all_equals_the_library(reference, digits):
    inputs = {src: points_in(src) for src in NUMERIC}
    requests = [f"all {src} {digits} {hexes(c1[i], c2[i], h[i])}"
                for src, (c1, c2, h) in inputs.items() for i in range(len(PLACES))]
    every = reference.ask(requests)
    for n, (src, (c1, c2, h)) in enumerate(inputs.items()):
        answers = every[n * len(PLACES):(n + 1) * len(PLACES)]
        got = griv.convert_all(src, c1, c2, h, mgrs_digits=digits)
        assert list(got) == [c for s in SYSTEMS for c in s.columns]
        for i, words in enumerate(answers):
            want = columns_from_words(words)
            for name, value in want.items():
                if isinstance(value, str):
                    assert got[name].dtype.kind == "U"
                    assert str(got[name][i]) == value, (src, name, i)
                else:
                    assert got[name].dtype == np.float64
                    assert same(got[name][i], value), (src, name, i, got[name][i], value)


def test_convert_all_targets_pick_columns_in_the_order_given():
    c1, c2, h = points_in("wgs84")
    full = griv.convert_all("wgs84", c1, c2, h)
    some = griv.convert_all("wgs84", c1, c2, h, targets=["cat-roma", "I", "mgrs-ed50", "EPSG:4230", "cat-roma"])
    assert list(some) == ["cat-roma_x", "cat-roma_y", "cat-roma_h", "utm33-wgs84_e", "utm33-wgs84_n",
                          "utm33-wgs84_h", "utm33-wgs84_conv", "utm33-wgs84_k", "mgrs-ed50", "ed50_lat",
                          "ed50_lon", "ed50_h"]
    for name, values in some.items():
        assert np.array_equal(values, full[name])


def test_convert_all_grid_and_geographic_columns_agree_with_convert():
    c1, c2, h = points_in("gb-east")
    out = griv.convert_all("gb-east", c1, c2, h)
    for s in SYSTEMS:
        if s.kind == "mgrs":
            continue
        a, b, c = griv.convert("gb-east", s.key, c1, c2, h)
        assert np.array_equal(out[s.columns[0]], a) and np.array_equal(out[s.columns[1]], b)
        if s.kind == "geographic":
            assert np.array_equal(out[s.columns[2]], c)
    # The source's own columns are the numbers given.
    assert np.array_equal(out["gb-east_e"], c1) and np.array_equal(out["gb-east_n"], c2)


def test_convert_all_from_mgrs_references_equals_the_library(reference):
    refs = ["33TUJ4172336061", "33TTG9144341337", "32TNP9545810543", "33tuj 417 360", "33TUH41"]
    for digits in (5, 2):
        answers = reference.ask([f"ref mgrs-wgs84 {digits} {r.replace(' ', '')}" for r in refs])
        got = griv.convert_all("mgrs-wgs84", np.array(refs), mgrs_digits=digits)
        for i, words in enumerate(answers):
            for name, value in columns_from_words(words).items():
                if isinstance(value, str):
                    assert str(got[name][i]) == value
                else:
                    assert same(got[name][i], value), (name, i)


@pytest.mark.parametrize("source, own", [("mgrs-wgs84", "wgs84"), ("mgrs-ed50", "ed50")])
def test_convert_all_from_mgrs_takes_the_corners_heights(source, own):
    refs = np.array([["33TUJ4172336061", "32TPP8190218800"]] * 3)
    h = np.array([[12.5], [np.nan], [0.0]])  # broadcast along the rows
    out = griv.convert_all(source, refs, h=h, targets=[own, "gb-west", "utm33-ed50"])
    assert out[f"{own}_h"].shape == (3, 2)
    assert np.array_equal(out[f"{own}_h"], np.broadcast_to(h, (3, 2)), equal_nan=True)
    # A height moves the other datums' heights, not their positions' squares.
    assert np.isnan(out["gb-west_h"][1]).all() and not np.isnan(out["gb-west_h"][0]).any()
    assert np.all(np.abs(out["gb-west_h"][0] - out["gb-west_h"][2] - 12.5) < 1e-3)
    lat, lon, _ = griv.from_mgrs(refs[0], own, datum=own)
    assert np.array_equal(out[f"{own}_lat"][2], lat) and np.array_equal(out[f"{own}_lon"][2], lon)
    with pytest.raises(ValueError, match="h cannot be broadcast"):
        griv.convert_all(source, refs, h=[1.0, 2.0, 3.0])


@pytest.mark.parametrize("datum", ["wgs84", "ed50"])
@pytest.mark.parametrize("digits", [1, 2, 3, 4, 5])
def test_to_mgrs_equals_the_library(reference, datum, digits):
    for src in ["wgs84", "gb-west", "cat-siena", "bessel-roma"]:
        c1, c2, h = points_in(src)
        answers = reference.ask(
            [f"to {src} mgrs-{datum} {digits} {hexes(c1[i], c2[i], h[i])}" for i in range(len(PLACES))])
        got = griv.to_mgrs(src, c1, c2, digits, datum, h=h)
        assert got.shape == c1.shape
        for i, words in enumerate(answers):
            assert str(got[i]) == words[0]
            assert griv.to_mgrs(src, float(c1[i]), float(c2[i]), digits=digits, datum=datum, h=float(h[i])) == words[0]


@pytest.mark.parametrize("datum", ["wgs84", "ed50"])
def test_from_mgrs_equals_the_library(reference, datum):
    refs = [str(r) for r in griv.to_mgrs("wgs84", *points_in("wgs84")[:2], digits=4, datum=datum)]
    answers = reference.ask([f"from mgrs-{datum} {r}" for r in refs])
    geo = "wgs84" if datum == "wgs84" else "ed50"
    lat, lon, h = griv.from_mgrs(refs, geo, datum)
    for i, words in enumerate(answers):
        for g, w in zip((lat[i], lon[i], h[i]), words):
            assert same(g, float.fromhex(w))
    # In any other system: the corner converted from the reference's datum.
    for tgt in NUMERIC:
        got = griv.from_mgrs(np.array(refs), tgt, datum=datum)
        want = griv.convert(geo, tgt, lat, lon, h)
        for k in range(3):
            assert np.array_equal(got[k], want[k]), (tgt, k)


# ---------------------------------------------------------------------------
# Broadcasting

SHAPES = [
    ((), (), ()),
    ((4,), (), ()),
    ((), (4,), (1,)),
    ((3, 1), (4,), ()),
    ((2, 3, 1), (1, 4), (3, 1)),
    ((0,), (), ()),
    ((2, 0), (1,), (2, 1)),
    ((1, 1, 5), (5,), (1, 5)),
]


@pytest.mark.parametrize("shapes", SHAPES)
def test_broadcast_shape_and_values(shapes):
    rng = np.random.default_rng(7)
    lat = 41.5 + 2.5 * rng.random(shapes[0])
    lon = 10.0 + 4.0 * rng.random(shapes[1])
    h = 500.0 * rng.random(shapes[2])
    want_shape = np.broadcast_shapes(*shapes)
    got = griv.convert("wgs84", "cat-roma", lat, lon, h)
    if want_shape == ():
        assert isinstance(got, tuple) and isinstance(got[0], float)
    else:
        for a in got:
            assert a.shape == want_shape and a.dtype == np.float64
    blat, blon, bh = np.broadcast_arrays(lat, lon, h)
    for idx in np.ndindex(want_shape):
        one = griv.convert("wgs84", "cat-roma", float(blat[idx]), float(blon[idx]), float(bh[idx]))
        for k in range(3):
            assert same(np.asarray(got[k])[idx], one[k]), (shapes, idx, k)
    for name, a in griv.convert_all("wgs84", lat, lon, h).items():
        assert np.asarray(a).shape == want_shape, name
    assert np.asarray(griv.to_mgrs("wgs84", lat, lon, h=h)).shape == want_shape


def test_array_likes_strided_transposed_and_other_dtypes():
    grid = np.linspace(41.0, 44.0, 12).reshape(3, 4)
    lon = np.linspace(10.0, 14.0, 24)[::2].reshape(4, 3).T  # non-contiguous view
    want = griv.convert("wgs84", "gb-west", np.ascontiguousarray(grid), np.ascontiguousarray(lon))
    for lat_in, lon_in in [
        (grid, lon),
        (grid.tolist(), lon.tolist()),
        (np.asfortranarray(grid), lon[:, ::-1][:, ::-1]),
    ]:
        got = griv.convert("wgs84", "gb-west", lat_in, lon_in)
        assert all(np.array_equal(g, w) for g, w in zip(got, want))
    # Integers and float32 are converted to float64 first.
    ints = griv.convert("wgs84", "utm33-wgs84", np.array([42, 43]), np.array([12, 13], dtype=np.int32))
    floats = griv.convert("wgs84", "utm33-wgs84", [42.0, 43.0], [12.0, 13.0])
    assert all(np.array_equal(a, b) for a, b in zip(ints, floats))
    f32 = np.array([42.1, 43.2], dtype=np.float32)
    got = griv.convert("wgs84", "utm33-wgs84", f32, 12.5)
    want = griv.convert("wgs84", "utm33-wgs84", f32.astype(np.float64), 12.5)
    assert all(np.array_equal(a, b) for a, b in zip(got, want))


def test_inputs_are_not_modified_and_outputs_are_fresh():
    lat = np.array([42.0, 43.0])
    lon = np.array([12.0, 13.0])
    keep = lat.copy(), lon.copy()
    out = griv.convert("wgs84", "wgs84", lat, lon)
    assert np.array_equal(lat, keep[0]) and np.array_equal(lon, keep[1])
    out[0][0] = -1.0
    assert lat[0] == 42.0


@pytest.mark.parametrize("shapes", [((3,), (4,), ()), ((2, 3), (3, 2), ()), ((3,), (3,), (2,))])
def test_shapes_that_do_not_broadcast_raise(shapes):
    args = [np.zeros(s) + v for s, v in zip(shapes, (42.0, 12.0, 0.0))]
    with pytest.raises(ValueError, match="broadcast"):
        griv.convert("wgs84", "utm33-wgs84", *args)
    with pytest.raises(ValueError, match="broadcast"):
        griv.convert_all("wgs84", *args)


# ---------------------------------------------------------------------------
# Errors

@pytest.mark.parametrize("call", [
    lambda n: griv.convert(n, "wgs84", 1.0, 2.0),
    lambda n: griv.convert("wgs84", n, 1.0, 2.0),
    lambda n: griv.convert_all(n, 1.0, 2.0),
    lambda n: griv.convert_all("wgs84", 1.0, 2.0, targets=["ed50", n]),
    lambda n: griv.to_mgrs(n, 1.0, 2.0),
    lambda n: griv.from_mgrs("33TUJ4172336061", n),
])
@pytest.mark.parametrize("name", ["utm34-wgs84", "EPSG:4259", "Z", "", "wgs 84"])
def test_unknown_system_lists_the_valid_keys(call, name):
    with pytest.raises(ValueError) as e:
        call(name)
    assert "unknown system" in str(e.value)
    for key in KEYS:
        assert key in str(e.value)


@pytest.mark.parametrize("call", [
    lambda: griv.convert("mgrs-wgs84", "wgs84", 1.0, 2.0),
    lambda: griv.convert("wgs84", "J", 42.0, 12.0),
    lambda: griv.to_mgrs("mgrs-ed50", 1.0, 2.0),
    lambda: griv.from_mgrs("33TUJ4172336061", "mgrs-wgs84"),
    lambda: griv.to_mgrs("wgs84", 42.0, 12.0, datum="roma40"),
    lambda: griv.from_mgrs("33TUJ4172336061", "wgs84", datum="bessel-roma"),
    lambda: griv.to_mgrs("wgs84", 42.0, 12.0, digits=0),
    lambda: griv.to_mgrs("wgs84", 42.0, 12.0, digits=6),
    lambda: griv.convert_all("wgs84", 42.0, 12.0, mgrs_digits=0),
    lambda: griv.convert_all("wgs84", 42.0, 12.0, mgrs_digits=6),
    lambda: griv.convert("wgs84", "ed50", 42.0, 12.0, errors="ignore"),
    lambda: griv.convert_all("wgs84", 42.0),
    lambda: griv.convert_all("mgrs-wgs84", "33TUJ4172336061", 12.0),
    lambda: griv.convert("wgs84", "ed50", "forty-two", 12.0),
])
def test_misuse_raises_value_error(call):
    with pytest.raises(ValueError):
        call()


BAD_POINTS = [
    # source, lat-or-c1 list, lon-or-c2 list, index of the bad point
    ("wgs84", [42.0, 43.0, math.nan], [12.0, 12.0, 12.0], 2),
    ("wgs84", [42.0, math.inf, 43.0], [12.0, 12.0, 12.0], 1),
    ("wgs84", [90.5, 43.0, 42.0], [12.0, 12.0, 12.0], 0),
    ("roma40-mm", [42.0, -91.0, 42.0], [0.5, 0.5, 0.5], 1),
    ("wgs84", [42.0, 43.0, 44.0], [12.0, -math.inf, 12.0], 1),
    ("gb-east", [2300000.0, 2310000.0, 2320000.0], [4600000.0, 4610000.0, math.nan], 2),
    ("cat-siena", [-math.inf, 0.0, 1000.0], [0.0, 0.0, 0.0], 0),
]


@pytest.mark.parametrize("src, c1, c2, bad", BAD_POINTS)
def test_bad_value_names_its_index_or_gives_nan(src, c1, c2, bad):
    for call in (
        lambda e: griv.convert(src, "utm32-ed50", c1, c2, errors=e),
        lambda e: griv.convert_all(src, c1, c2, errors=e),
        lambda e: griv.to_mgrs(src, c1, c2, errors=e),
    ):
        with pytest.raises(ValueError, match=rf"at index {bad}\)"):
            call("raise")
    good = [i for i in range(len(c1)) if i != bad]
    out = griv.convert(src, "utm32-ed50", c1, c2, errors="nan")
    for k in range(3):
        assert math.isnan(out[k][bad])
        for i in good:
            assert same(out[k][i], griv.convert(src, "utm32-ed50", c1[i], c2[i])[k])
    table = griv.convert_all(src, c1, c2, errors="nan")
    clean = griv.convert_all(src, [c1[i] for i in good], [c2[i] for i in good])
    for name, values in table.items():
        if values.dtype.kind == "U":
            assert values[bad] == ""
        else:
            assert math.isnan(values[bad])
        assert np.array_equal(np.delete(values, bad), clean[name]), name
    refs = griv.to_mgrs(src, c1, c2, errors="nan")
    assert refs[bad] == ""
    assert all(len(refs[i]) == 15 for i in good)


def test_bad_value_in_two_dimensions_names_the_index_tuple():
    lat = np.full((2, 3), 42.0)
    lat[1, 2] = math.nan
    with pytest.raises(ValueError, match=r"at index \(1, 2\)"):
        griv.convert("wgs84", "ed50", lat, 12.0)


def test_bad_scalar_raises_without_an_index():
    with pytest.raises(ValueError, match="latitude") as e:
        griv.convert("wgs84", "ed50", 95.0, 12.0)
    assert "index" not in str(e.value)
    assert all(math.isnan(v) for v in griv.convert("wgs84", "ed50", 95.0, 12.0, errors="nan"))


def test_points_outside_the_mgrs_zones():
    # South of band N and west of zone 31: no reference.
    lat, lon = [42.0, -10.0, 42.0], [12.0, 12.0, -5.0]
    with pytest.raises(ValueError, match=r"at index 1\)"):
        griv.to_mgrs("wgs84", lat, lon)
    assert list(griv.to_mgrs("wgs84", lat, lon, errors="nan")) == [griv.to_mgrs("wgs84", 42.0, 12.0), "", ""]
    # convert_all leaves the column empty there: it is not a bad value.
    out = griv.convert_all("wgs84", lat, lon, targets=["mgrs-wgs84", "utm33-wgs84"])
    assert list(out["mgrs-wgs84"][1:]) == ["", ""]
    assert not np.isnan(out["utm33-wgs84_e"]).any()


@pytest.mark.parametrize("bad", ["", "33TUJ41723", "33TUJ417236061", "99TUJ4172336061", "33IUJ4172336061",
                                 "33TUJ41723360610123", "33TÜJ4172336061", "hello", "33TUJ4172336061x"])
def test_unusable_mgrs_reference_names_its_index(bad):
    refs = ["33TUJ4172336061", bad, "32TNP95451054"]
    with pytest.raises(ValueError, match=r"at index 1\)"):
        griv.from_mgrs(refs, "wgs84")
    with pytest.raises(ValueError, match=r"at index 1\)"):
        griv.convert_all("mgrs-wgs84", refs)
    lat, lon, h = griv.from_mgrs(refs, "gb-west", errors="nan")
    assert math.isnan(lat[1]) and math.isnan(lon[1]) and math.isnan(h[1])
    for i in (0, 2):
        want = griv.from_mgrs(refs[i], "gb-west")
        assert (lat[i], lon[i], h[i]) == want
    table = griv.convert_all("mgrs-wgs84", refs, errors="nan")
    assert table["mgrs-wgs84"][1] == "" and math.isnan(table["wgs84_lat"][1])
    assert table["mgrs-wgs84"][0] == "33TUJ4172336061"


# Finite input whose result is not finite: far outside every system's domain.
NON_FINITE_RESULTS = [
    # source, a good point, the bad point (c1, c2, h)
    ("gb-west", (1.7e6, 4.7e6, 0.0), (1e200, 5e6, 0.0)),
    ("wgs84", (42.0, 12.0, 0.0), (43.0, 11.0, 1e308)),
]


@pytest.mark.parametrize("src, good, bad", NON_FINITE_RESULTS)
def test_results_that_are_not_finite_raise_or_give_nan(src, good, bad):
    c1, c2, h = ([good[k], bad[k], good[k]] for k in range(3))
    with pytest.raises(ValueError, match="finite"):
        griv.convert(src, "gb-west", *bad)
    with pytest.raises(ValueError, match=r"finite.*at index 1\)"):
        griv.convert(src, "gb-west", c1, c2, h)
    with pytest.raises(ValueError, match=r"finite.*at index 1\)"):
        griv.convert_all(src, c1, c2, h)
    out = griv.convert(src, "gb-west", c1, c2, h, errors="nan")
    for k in range(3):
        assert math.isnan(out[k][1])
        assert np.isfinite(out[k][[0, 2]]).all()
    table = griv.convert_all(src, c1, c2, h, errors="nan")
    for name, values in table.items():
        if values.dtype.kind == "U":
            assert values[1] == "", name
        else:
            assert math.isnan(values[1]), name


def test_mgrs_source_uses_h_and_broadcasts_it():
    ref = "33TUJ4172336061"
    at0 = griv.convert_all("mgrs-wgs84", ref)
    at100 = griv.convert_all("mgrs-wgs84", ref, h=100.0)
    assert at100["wgs84_h"] == 100.0
    assert at100["mgrs-wgs84"] == ref
    # The same point as the square's corner given as WGS84 with that height:
    # the same bits in the classic profile; in the exact one the corner is
    # taken on its own UTM grid, not through degrees, so within nanometres.
    for profile, within in (("classic", 0.0), ("exact", 1e-6)):
        lat, lon, _ = griv.from_mgrs(ref, "wgs84", profile=profile)
        direct = griv.convert_all("wgs84", lat, lon, 100.0, profile=profile)
        given = griv.convert_all("mgrs-wgs84", ref, h=100.0, profile=profile)
        for name in ("gb-west_e", "gb-west_n", "roma40_h", "cat-siena_x"):
            assert abs(direct[name] - given[name]) <= within, (profile, name)
    assert at0["roma40_h"] != at100["roma40_h"]
    # One reference and two heights: two points; two references and three
    # heights do not broadcast.
    two = griv.convert_all("mgrs-wgs84", ref, h=[100.0, 200.0])
    assert list(two["wgs84_h"]) == [100.0, 200.0]
    assert list(two["mgrs-wgs84"]) == [ref, ref]
    grid = griv.convert_all("mgrs-wgs84", [[ref], ["32TNP95451054"]], h=[0.0, 50.0])
    assert grid["wgs84_h"].shape == (2, 2)
    assert list(grid["wgs84_h"][1]) == [0.0, 50.0]
    with pytest.raises(ValueError):
        griv.convert_all("mgrs-wgs84", [ref, ref], h=[1.0, 2.0, 3.0])


def test_mgrs_reference_with_a_nul_is_unusable():
    bad = "33TUJ4172336061\0xyz"
    with pytest.raises(ValueError, match="NUL"):
        griv.from_mgrs(bad, "wgs84")
    with pytest.raises(ValueError, match=r"at index 1\)"):
        griv.convert_all("mgrs-wgs84", ["33TUJ4172336061", bad])
    table = griv.convert_all("mgrs-wgs84", ["33TUJ4172336061", bad], errors="nan")
    assert table["mgrs-wgs84"][1] == ""


def test_unusable_reference_message_stays_short():
    with pytest.raises(ValueError) as e:
        griv.from_mgrs("33TUJ" + "1" * 1_000_000, "wgs84")
    assert len(str(e.value)) < 100


# ---------------------------------------------------------------------------
# Round trips

@pytest.mark.parametrize("system", NUMERIC)
def test_round_trip_through_every_system(system):
    kind = SYSTEMS[KEYS.index(system)].kind
    if kind == "cadastral":
        # Around the origin, where the Cassini-Soldner series hold (100 km).
        x, y = np.meshgrid([-60_000.0, -5_000.0, 0.0, 20_000.0, 70_000.0], [-70_000.0, 0.0, 45_000.0])
        start = (x.ravel(), y.ravel(), np.full(x.size, 250.0))
    else:
        start = points_in(system)
    lat, lon, h = griv.convert(system, "wgs84", *start)
    back = griv.convert("wgs84", system, lat, lon, h)
    if kind == "geographic":
        dn = (back[0] - start[0]) * 111_000.0
        de = (back[1] - start[1]) * 111_000.0 * np.cos(np.radians(start[0]))
    else:
        dn, de = back[0] - start[0], back[1] - start[1]
    # Datum residuals (the reverse shift sets are fitted on their own) and the
    # inverse projections: a few centimetres at most.
    assert np.hypot(dn, de).max() < 0.06, (system, np.hypot(dn, de))
    assert np.abs(back[2] - start[2]).max() < 0.06, system


@pytest.mark.parametrize("datum", ["wgs84", "ed50"])
def test_mgrs_round_trip_lands_in_the_named_square(datum):
    lat, lon, h = points_in(datum)
    refs = griv.to_mgrs(datum, lat, lon, h=h, datum=datum)
    clat, clon, _ = griv.from_mgrs(refs, datum, datum=datum)
    # The point lies within 1 m north and east of the corner on the
    # reference's own UTM zone (give or take the inverse projection's
    # millimetres: so the corner may re-encode into the square beside it).
    for i, ref in enumerate(refs):
        grid = f"utm{ref[:2]}-{datum}"
        pe, pn, _ = griv.convert(datum, grid, float(lat[i]), float(lon[i]))
        ce, cn, _ = griv.convert(datum, grid, float(clat[i]), float(clon[i]))
        assert -0.005 <= pe - ce < 1.005 and -0.005 <= pn - cn < 1.005, (ref, pe - ce, pn - cn)
    table = griv.convert_all(f"mgrs-{datum}", refs)
    assert list(table[f"mgrs-{datum}"]) == list(refs)


# ---------------------------------------------------------------------------
# Threads, documentation, stubs

def _shared(call, threads, lat, lon, errors="raise"):
    if call == "convert":
        return griv.convert("wgs84", "gb-east", lat, lon, 7.0, errors, threads=threads)
    if call == "convert_all":
        return griv.convert_all("wgs84", lat, lon, targets=["cat-siena", "mgrs-ed50"],
                                errors=errors, threads=threads)
    if call == "to_mgrs":
        return griv.to_mgrs("wgs84", lat, lon, 4, errors=errors, threads=threads)
    refs = griv.to_mgrs("wgs84", np.where(np.isfinite(lat) & (np.abs(lat) <= 90), lat, 0.0), lon, 4)
    refs = np.where(np.isfinite(lat) & (np.abs(lat) <= 90), refs, "bad")
    return griv.from_mgrs(refs, "utm32-wgs84", errors=errors, threads=threads)


def _flat(result):
    values = result.values() if isinstance(result, dict) else result
    return [np.asarray(v) for v in (values if isinstance(result, (dict, tuple)) else [result])]


@pytest.mark.parametrize("call", ["convert", "convert_all", "to_mgrs", "from_mgrs"])
def test_an_array_shared_over_threads_gives_the_values_and_the_first_bad_index_of_one(call):
    n = 40_000  # 16384 points a share at least: up to three shares
    rng = np.random.default_rng(8)
    lat = 41.0 + 3.0 * rng.random(n)
    lon = 9.0 + 5.0 * rng.random(n)
    lat[[30_000, 35_000]] = [95.0, np.nan]  # bad points in the last share
    one = _shared(call, 1, lat, lon, "nan")
    for threads in (2, 3, 4, None):
        for a, b in zip(_flat(_shared(call, threads, lat, lon, "nan")), _flat(one)):
            assert a.dtype == b.dtype and np.array_equal(a, b, equal_nan=a.dtype.kind == "f")
    lat[20_000] = np.inf  # and one in the middle share: the first one is named
    for threads in (1, 4):
        with pytest.raises(ValueError, match=r"at index 20000\)"):
            _shared(call, threads, lat, lon)
    with pytest.raises(ValueError, match="threads must be 1 or more"):
        _shared(call, 0, lat, lon)


def test_threads_give_the_same_values():
    rng = np.random.default_rng(3)
    lat = 41.5 + 2.5 * rng.random(4_000)
    lon = 10.0 + 4.0 * rng.random(4_000)
    want = griv.convert_all("wgs84", lat, lon)
    results = [None] * 4

    def work(k):
        results[k] = griv.convert_all("wgs84", lat, lon)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        for name in want:
            assert np.array_equal(r[name], want[name], equal_nan=want[name].dtype.kind == "f"), name


STUBS = pathlib.Path(__file__).resolve().parent.parent / "griv"


def _stub_functions(stub="__init__.pyi"):
    tree = ast.parse((STUBS / stub).read_text())
    return {n.name: n for n in tree.body if isinstance(n, ast.FunctionDef)}


def _arguments(function):
    """(every argument, the keyword-only ones) of a compiled or Python function."""
    if inspect.isbuiltin(function):
        # pybind11 puts the signature on the docstring's first line.
        first = function.__doc__.splitlines()[0]
        sig = first[first.index("(") + 1:first.rindex(")")]
        names = re.findall(r"(\w+):", sig)
        kwonly = re.findall(r"(\w+):", sig.split("*,", 1)[1]) if "*," in sig else []
        return names, kwonly
    params = inspect.signature(function).parameters.values()
    return ([p.name for p in params],
            [p.name for p in params if p.kind is inspect.Parameter.KEYWORD_ONLY])


@pytest.mark.parametrize("module, stub", [("griv", "__init__.pyi"), ("griv.dask", "dask.pyi")])
def test_stubs_name_every_function_with_the_module_arguments(module, stub):
    if module == "griv.dask":
        pytest.importorskip("dask.dataframe", reason="griv.dask needs Dask (python3-dask)")
    mod = importlib.import_module(module)
    stubs = _stub_functions(stub)
    public = {n for n in dir(mod) if not n.startswith("_") and callable(getattr(mod, n))
              and n != "System" and getattr(getattr(mod, n), "__module__", "").startswith("griv")}
    # Classes (griv.DatumGrid, griv.Fit, ...) are stubbed as classes.
    classes = {n for n in public if inspect.isclass(getattr(mod, n))}
    tree = ast.parse((STUBS / stub).read_text())
    assert classes <= {n.name for n in tree.body if isinstance(n, ast.ClassDef)}
    assert set(stubs) == public - classes
    for name, node in stubs.items():
        names, kwonly = _arguments(getattr(mod, name))
        assert [a.arg for a in node.args.args + node.args.kwonlyargs] == names, name
        assert [a.arg for a in node.args.kwonlyargs] == kwonly, name


@pytest.mark.parametrize("name", ["convert", "convert_all", "to_mgrs", "from_mgrs", "systems", "convert_frame"])
def test_help_explains_the_arguments(name):
    doc = getattr(griv, name).__doc__
    node = _stub_functions()[name]
    for a in node.args.args + node.args.kwonlyargs:
        # Every argument is named in the prose, not only in the signature line.
        assert re.search(rf"\b{a.arg}\b", doc.split("\n", 1)[1]), (name, a.arg)
    assert "griv" in (griv.__doc__ or "")
    # The conversions are compiled; the frame's front end is Python over them.
    assert inspect.isbuiltin(getattr(griv, name)) == (name != "convert_frame")

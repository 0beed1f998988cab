"""griv.load_systems: a systems file's rows in the Python module's catalogue,
the built-in Siena again to the last bit, a fault naming its line and adding
nothing; the built-in catalogue back at the end."""
import json

import numpy as np
import pytest

import griv

SIENA_AGAIN = {"systems": [{
    "key": "siena-again", "name": "Siena Torre del Mangia, from a file",
    "projection": "cassini-soldner", "datum": "bessel-genova",
    "latitude": "43 19 03.126", "longitude": "2 24 39.027", "meridian": "genova"}]}


@pytest.fixture
def systems_file(tmp_path):
    def write(content, name="systems.json"):
        path = tmp_path / name
        path.write_text(content if isinstance(content, str) else json.dumps(content, indent=2))
        return str(path)
    yield write
    empty = tmp_path / "none.json"
    empty.write_text('{"systems": []}')
    griv.load_systems(str(empty))


def test_a_file_row_is_the_built_in_system(systems_file):
    built_in = len(griv.systems())
    griv.load_systems(systems_file(SIENA_AGAIN))
    keys = [s.key for s in griv.systems()]
    assert len(keys) == built_in + 1 and keys[-1] == "siena-again"
    row = griv.systems()[-1]
    assert (row.kind, row.datum, row.epsg) == ("cadastral", "bessel-genova", None)
    assert row.columns == ("siena-again_x", "siena-again_y", "siena-again_h")
    rng = np.random.default_rng(3)
    lat, lon = rng.uniform(42.8, 43.8, 500), rng.uniform(10.6, 12.0, 500)
    h = rng.uniform(0, 1500, 500)
    for profile in ("exact", "classic"):
        a = griv.convert("wgs84", "cat-siena", lat, lon, h, profile=profile)
        b = griv.convert("wgs84", "siena-again", lat, lon, h, profile=profile)
        for x, y in zip(a, b):
            assert np.array_equal(x, y)
    assert griv.proj_string("siena-again") == griv.proj_string("cat-siena")


def test_a_fault_names_its_line_and_adds_nothing(systems_file):
    griv.load_systems(systems_file(SIENA_AGAIN))
    bad = systems_file('{"systems": [\n  {"key": "x1", "projection": "cassini-soldner",\n'
                       '   "datum": "bessel-pisa", "latitude": "42 0 0", "longitude": "0 0 0"}\n]}\n',
                       "bad.json")
    with pytest.raises(ValueError, match=r"bad\.json:3: unknown datum \"bessel-pisa\""):
        griv.load_systems(bad)
    # The rows of the earlier file are still there, none of this one.
    assert [s.key for s in griv.systems()][-1] == "siena-again"
    with pytest.raises(ValueError, match="cannot read"):
        griv.load_systems(bad + ".missing")

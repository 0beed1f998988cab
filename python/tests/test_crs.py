"""griv.proj_string and griv.wkt read by pyproj: the CRS it builds, and a
Transformer from WGS 84 against griv.convert, both ways, heights included,
on random points (fixed seed) of each system's area."""
import math
import random

import pytest

import griv

pyproj = pytest.importorskip("pyproj")

M_PER_DEG = 111320.0


def _have_wkt():
    try:
        griv.wkt("wgs84")
    except ValueError:  # a griv built without PROJ
        return False
    return True


HAVE_WKT = _have_wkt()


def _numeric_systems():
    return [s for s in griv.systems() if s.kind != "mgrs"]


def _points(system, n, rng):
    south, west, north, east = system.area
    return [(rng.uniform(south, north), rng.uniform(west, east), rng.uniform(-50, 3000))
            for _ in range(n)]


def _axes(system, c1, c2):
    """griv's order to the CRS's: longitude, latitude; easting, northing; Y, X."""
    return (c1, c2) if system.kind == "grid" else (c2, c1)


def _worst(system, definition, rng):
    """Largest horizontal and vertical differences (m) from griv.convert,
    WGS84 -> system and back, through pyproj on `definition`."""
    crs = pyproj.CRS(definition)
    if not crs.is_bound:
        raise AssertionError("not bound to WGS 84: " + definition[:80])
    there = pyproj.Transformer.from_crs("EPSG:4979", crs.to_3d(), always_xy=True)
    back = pyproj.Transformer.from_crs(crs.to_3d(), "EPSG:4979", always_xy=True)
    wgs = griv.systems()[[s.key for s in griv.systems()].index("wgs84")]
    worst_h = worst_v = 0.0
    for lat, lon, h in _points(system, 12, rng):
        c1, c2, z = griv.convert("wgs84", system.key, lat, lon, h)
        x, y = _axes(system, float(c1), float(c2))
        px, py, pz = there.transform(lon, lat, h)
        scale = (M_PER_DEG * math.cos(math.radians(y)), M_PER_DEG) if system.kind == "geographic" else (1, 1)
        worst_h = max(worst_h, math.hypot((px - x) * scale[0], (py - y) * scale[1]))
        worst_v = max(worst_v, abs(pz - float(z)))
        blat, blon, bh = griv.convert(system.key, wgs.key, c1, c2, z)
        qlon, qlat, qh = back.transform(x, y, float(z))
        worst_h = max(worst_h, M_PER_DEG * math.hypot((qlon - float(blon)) * math.cos(math.radians(qlat)),
                                                      qlat - float(blat)))
        worst_v = max(worst_v, abs(qh - float(bh)))
    return worst_h, worst_v


@pytest.mark.parametrize("system", _numeric_systems(), ids=lambda s: s.key)
def test_pyproj_reproduces_convert(system):
    rng = random.Random(system.key)
    if HAVE_WKT:
        h, v = _worst(system, griv.wkt(system.key), rng)
        assert h < 1e-3 and v < 1e-3, (system.key, h, v)
    # One +towgs84 set: within the few centimetres the documentation states.
    h, v = _worst(system, griv.proj_string(system.key), rng)
    assert h < 0.05 and v < 0.05, (system.key, h, v)


@pytest.mark.skipif(not HAVE_WKT, reason="griv built without PROJ")
def test_wkt_names_the_system():
    assert "cat-siena: Cadastral Cassini-Soldner" in griv.wkt("M")
    with pytest.raises(ValueError, match="utm32-wgs84 or utm33-wgs84"):
        griv.wkt("mgrs-wgs84")
    with pytest.raises(ValueError, match="unknown system 'nowhere'"):
        griv.wkt("nowhere")


def test_proj_string_names_and_errors():
    assert griv.proj_string("EPSG:3003") == griv.proj_string("gb-west")
    assert "+proj=cass" in griv.proj_string("cat-siena")
    with pytest.raises(ValueError, match="utm32-ed50 or utm33-ed50"):
        griv.proj_string("mgrs-ed50")
    with pytest.raises(ValueError, match="unknown system 'nowhere'"):
        griv.proj_string("nowhere")

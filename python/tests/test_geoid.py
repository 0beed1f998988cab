"""griv.Geoid and the geoid= argument of convert_all and convert_frame against
PROJ's cct +proj=vgridshift on the same files: EGM96 of proj-data and a
synthetic GTX model written here; points outside and damaged files."""
import math
import os
import shutil
import struct
import subprocess

import numpy as np
import pytest

import griv

pytestmark = pytest.mark.skipif(not hasattr(griv, "Geoid"), reason="griv built without PROJ")

EGM96 = next((p for p in ("/usr/share/proj/egm96_15.gtx", "/usr/local/share/proj/egm96_15.gtx")
              if os.path.exists(p)), None)


def _synthetic(path):
    """Nodes every 0.1 degree over 41..44 N, 10..14 E: 37 to 53 m with metres
    of relief a degree."""
    rows, cols = 31, 41
    data = struct.pack(">4d2i", 41.0, 10.0, 0.1, 0.1, rows, cols)
    for r in range(rows):
        for c in range(cols):
            lat, lon = 41.0 + 0.1 * r, 10.0 + 0.1 * c
            data += struct.pack(">f", 45.0 + 4.0 * math.sin(1.7 * lat) * math.cos(1.3 * lon)
                                + 0.8 * (lon - 12.0) - 0.5 * (lat - 42.5))
    path.write_bytes(data)
    return str(path)


def _cct(grid, lat, lon, h, how):
    """cct's heights: forward h - N, inverse h + N, undulation N."""
    if shutil.which("cct") is None:
        pytest.skip("no cct (proj-bin)")
    args = ["cct", "-d", "6"] + (["-I"] if how == "inverse" else []) + \
        ["+proj=vgridshift", f"+grids={grid}"] + (["+multiplier=1"] if how == "n" else [])
    text = "".join(f"{o!r} {a!r} {0.0 if how == 'n' else z!r} 0\n" for a, o, z in zip(lat, lon, h))
    out = subprocess.run(args, input=text, capture_output=True, text=True, check=True).stdout
    return np.array([float(line.split()[2]) for line in out.splitlines() if line.strip()])


@pytest.fixture(params=["synthetic", "egm96"])
def model(request, tmp_path):
    if request.param == "egm96":
        if EGM96 is None:
            pytest.skip("no egm96_15.gtx (proj-data)")
        return "egm96", EGM96
    path = _synthetic(tmp_path / "synth.gtx")
    return path, path


RNG = np.random.default_rng(29)
LAT = RNG.uniform(41.6, 43.9, 40)
LON = RNG.uniform(10.5, 13.5, 40)
H = RNG.uniform(-20.0, 2500.0, 40)


def test_undulations_and_heights_agree_with_vgridshift_both_ways(model):
    name, path = model
    g = griv.Geoid(name)
    assert g.frame == ("wgs84" if name == "egm96" else "rdn2008") and g.frame_inferred
    assert np.max(np.abs(g.undulation(LAT, LON) - _cct(path, LAT, LON, H, "n"))) < 1e-6
    forward, inverse = _cct(path, LAT, LON, H, "forward"), _cct(path, LAT, LON, H, "inverse")
    # On the model's own frame (wgs84 and rdn2008 heights differ by 0.05 mm
    # here: their ellipsoids).
    assert np.max(np.abs(g.orthometric(g.frame, LAT, LON, H) - forward)) < 1e-6
    assert np.max(np.abs(g.ellipsoidal(g.frame, LAT, LON, H) - inverse)) < 1e-6
    # convert_all from grid coordinates of real size, both ways; the same
    # height above the geoid in every system.
    e, n, _ = griv.convert("rdn2008", "rdn2008-utm32", LAT, LON, H)
    out = griv.convert_all("rdn2008-utm32", e, n, H, targets=["rdn2008", "gb-west"], geoid=g)
    assert list(out)[:4] == ["rdn2008_lat", "rdn2008_lon", "rdn2008_h", "rdn2008_H"]
    assert np.max(np.abs(out["rdn2008_H"] - forward)) < 1e-3
    np.testing.assert_array_equal(out["rdn2008_H"], out["gb-west_H"])
    back = griv.convert_all("rdn2008-utm32", e, n, H, targets=["rdn2008"], geoid=name,
                            height="orthometric")
    assert np.max(np.abs(back["rdn2008_h"] - inverse)) < 1e-3
    np.testing.assert_array_equal(back["rdn2008_H"], H)


def test_convert_frame_gives_the_columns_of_griv_convert(model):
    pd = pytest.importorskip("pandas")
    name, path = model
    df = pd.DataFrame({"code": [f"P{i}" for i in range(len(LAT))], "lat": LAT, "lon": LON,
                       "h": H}, index=range(100, 100 + len(LAT)))
    out = griv.convert_frame(df, "rdn2008", to="rdn2008,mgrs-wgs84", geoid=name)
    assert list(out.columns) == ["code", "lat", "lon", "h", "rdn2008_lat", "rdn2008_lon",
                                 "rdn2008_h", "rdn2008_H", "mgrs-wgs84"]
    assert np.max(np.abs(out["rdn2008_H"].to_numpy() - _cct(path, LAT, LON, H, "forward"))) < 1e-3
    back = griv.convert_frame(df, "rdn2008", to="rdn2008", geoid=name, height="orthometric")
    assert np.max(np.abs(back["rdn2008_h"].to_numpy() - _cct(path, LAT, LON, H, "inverse"))) < 1e-3


def test_outside_and_damaged_models(tmp_path):
    path = _synthetic(tmp_path / "synth.gtx")
    with pytest.raises(ValueError, match=r"outside the geoid .*synth.gtx \(at index 1\)"):
        griv.convert_all("rdn2008", [42.0, 45.5], [12.0, 12.0], 10.0, targets=["wgs84"],
                         geoid=path)
    out = griv.convert_all("rdn2008", [42.0, 45.5], [12.0, 12.0], 10.0, targets=["wgs84"],
                           geoid=path, errors="nan")
    assert not math.isnan(out["wgs84_H"][0]) and math.isnan(out["wgs84_H"][1])
    assert math.isnan(griv.Geoid(path).undulation(45.5, 12.0, errors="nan"))
    cut = tmp_path / "cut.gtx"
    cut.write_bytes((tmp_path / "synth.gtx").read_bytes()[:-40])
    with pytest.raises(ValueError, match=r"damaged geoid model: .*\(truncated\)"):
        griv.Geoid(str(cut))
    with pytest.raises(ValueError, match="needs a geoid"):
        griv.convert_all("rdn2008", 42.0, 12.0, 10.0, height="orthometric")
    with pytest.raises(ValueError, match="no geoid model is on"):
        griv.Geoid(path, frame="bessel-roma")
    assert "rdn2008_H" not in griv.convert_all("rdn2008", 42.0, 12.0, 10.0, targets=["rdn2008"])


def test_dask_gives_the_frame_of_convert_frame(tmp_path):
    pd = pytest.importorskip("pandas")
    dd = pytest.importorskip("dask.dataframe")
    import griv.dask

    path = _synthetic(tmp_path / "synth.gtx")
    df = pd.DataFrame({"code": [f"P{i}" for i in range(len(LAT))], "lat": LAT, "lon": LON, "h": H})
    for height in ("ellipsoidal", "orthometric"):
        want = griv.convert_frame(df, "rdn2008", "gb-west", geoid=path, height=height)
        got = griv.dask.convert_frame(dd.from_pandas(df, npartitions=3), "rdn2008", "gb-west",
                                      geoid=path, height=height).compute()
        pd.testing.assert_frame_equal(got, want, check_exact=True)
        assert "gb-west_H" in got.columns

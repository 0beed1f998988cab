"""griv.DatumGrid against PROJ's cct on grids GDAL makes at test time, and
griv.fit against the griv program's own `griv fit` and `griv convert --fit`."""
import json
import math
import os
import shutil
import subprocess

import numpy as np
import pytest

import griv

TOOLS = ("gdal_create", "gdal_translate", "cct")


def needs_tools():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        pytest.skip(f"needs {', '.join(missing)} (Debian: gdal-bin, proj-bin)")
    if not hasattr(griv, "DatumGrid"):
        pytest.skip("griv was built without grids (PROJ)")


def make_grid(folder, name, system_f="MM1940", system_t="ETRF2000", more=()):
    """A grid of constant shifts over 11..13 E, 41..43 N (1" north, 2" west): enough
    for the bindings; tests/gridshift makes grids of varying shifts and sub-grids."""
    env = dict(os.environ, GDAL_PAM_ENABLED="NO")
    tif, gsb = folder / (name + ".tif"), folder / name
    subprocess.run(["gdal_create", "-q", "-of", "GTiff", "-outsize", "5", "5", "-bands", "4",
                    "-ot", "Float32", "-a_srs", "EPSG:4326", "-a_ullr", "10.75", "43.25", "13.25",
                    "40.75", "-burn", "1.0", "-burn", "2.0", "-burn", "0.01", "-burn", "0.02",
                    str(tif)], check=True, env=env)
    subprocess.run(["gdal_translate", "-q", "-of", "NTv2", "-mo", f"SYSTEM_F={system_f}",
                    "-mo", f"SYSTEM_T={system_t}", *more, str(tif), str(gsb)], check=True, env=env)
    return gsb


def cct(grid, lat, lon, inverse=False):
    text = "".join(f"{x!r} {y!r} 0 0\n" for x, y in zip(lon, lat))
    out = subprocess.run(["cct", "-d", "12"] + (["-I"] if inverse else []) +
                         ["+proj=hgridshift", f"+grids={grid}"],
                         input=text, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        if line.startswith("# Record"):
            rows.append((math.nan, math.nan))
        elif line.strip() and not line.startswith(" ("):
            w = line.split()
            rows.append((float(w[1]), float(w[0])))
    return np.array(rows)


# Five points inside the grid, the last outside.
LAT = np.array([42.0, 41.7, 41.123, 42.4321, 41.2, 45.0])
LON = np.array([12.0, 12.1, 11.987, 12.777, 12.9, 12.0])


def test_the_grid_shifts_as_cct_does_both_ways(tmp_path):
    needs_tools()
    gsb = make_grid(tmp_path, "synth.gsb")
    g = griv.DatumGrid(str(gsb))
    assert (g.from_datum, g.to_datum, g.header, g.subgrids) == ("roma40", "rdn2008",
                                                                ("MM1940", "ETRF2000"), 1)
    for inverse in (False, True):
        lat, lon = (g.inverse if inverse else g.forward)(LAT, LON, errors="nan")
        want = cct(gsb, LAT, LON, inverse)
        np.testing.assert_allclose(lat[:5], want[:5, 0], rtol=0, atol=1e-9)
        np.testing.assert_allclose(lon[:5], want[:5, 1], rtol=0, atol=1e-9)
        assert not np.isnan(want[:5]).any()
        assert math.isnan(lat[5]) and math.isnan(want[5, 0])
    with pytest.raises(ValueError, match="point 5: outside the grid"):
        g.forward(LAT, LON)


def test_a_header_ellipsoid_that_is_not_the_datums_warns(tmp_path):
    needs_tools()
    gsb = make_grid(tmp_path, "hayford.gsb", more=("-mo", "MAJOR_F=6378388.0"))
    assert griv.DatumGrid(str(gsb)).ellipsoid_mismatch == ""
    with pytest.warns(UserWarning, match="MAJOR_F, 6378388.000 m, is not the semi-major axis "
                                         "of rdn2008's ellipsoid"):
        g = griv.DatumGrid(str(gsb), datums=("rdn2008", "roma40"))
    assert "wrong way round" in g.ellipsoid_mismatch


def test_conversions_through_the_grid(tmp_path):
    needs_tools()
    g = griv.DatumGrid(str(make_grid(tmp_path, "synth.gsb")))
    e, n, h = 1750000.0, 4650000.0, 250.0  # Gauss-Boaga west, 12 E 42 N
    lat, lon, _ = griv.convert("gb-west", "roma40", e, n, h)
    want = g.forward(lat, lon)
    got = g.convert("gb-west", "rdn2008", e, n, h)
    assert got[:2] == pytest.approx(want, abs=1e-12)
    assert got[2] == griv.convert("gb-west", "rdn2008", e, n, h)[2]  # the seven parameters' height
    assert g.shifts("gb-west", "rdn2008-utm32") and not g.shifts("gb-west", "wgs84")
    assert g.convert("gb-west", "wgs84", e, n, h) == griv.convert("gb-west", "wgs84", e, n, h)
    # Outside: refused, NaN, or the seven parameters.
    with pytest.raises(ValueError, match="outside the grid"):
        g.convert("roma40", "rdn2008", 45.0, 12.0)
    assert all(math.isnan(v) for v in g.convert("roma40", "rdn2008", 45.0, 12.0, errors="nan"))
    assert (g.convert("roma40", "rdn2008", 45.0, 12.0, 10.0, fallback=True)
            == griv.convert("roma40", "rdn2008", 45.0, 12.0, 10.0))


def test_datums_given_and_refused(tmp_path):
    needs_tools()
    gsb = make_grid(tmp_path, "local.gsb", "LOCAL", "NEW")
    with pytest.raises(ValueError, match='SYSTEM_F "LOCAL"'):
        griv.DatumGrid(str(gsb))
    g = griv.DatumGrid(str(gsb), datums=("utm32-ed50", "F89"))
    assert (g.from_datum, g.to_datum) == ("ed50", "etrs89")
    (tmp_path / "notes.gsb").write_text("no grid\n")
    with pytest.raises(ValueError, match="is not an NTv2 grid"):
        griv.DatumGrid(str(tmp_path / "notes.gsb"))


def ntv2_bytes(subgrids, system_f=b"MM1940  ", system_t=b"ETRF2000"):
    """An NTv2 file written byte by byte (little-endian): each sub-grid a
    (name, parent, shift) of 3 x 3 nodes over 11..13 E, 41..43 N, every
    node shifted `shift` seconds north and west."""
    import struct

    def rec(name, value):
        return name.ljust(8)[:8] + value

    out = rec(b"NUM_OREC", struct.pack("<ii", 11, 0)) + rec(b"NUM_SREC", struct.pack("<ii", 11, 0))
    out += rec(b"NUM_FILE", struct.pack("<ii", len(subgrids), 0)) + rec(b"GS_TYPE", b"SECONDS ")
    out += rec(b"VERSION", b"NTv2.0  ") + rec(b"SYSTEM_F", system_f) + rec(b"SYSTEM_T", system_t)
    for name, value in ((b"MAJOR_F", 6378388.0), (b"MINOR_F", 6356911.946),
                        (b"MAJOR_T", 6378137.0), (b"MINOR_T", 6356752.314)):
        out += rec(name, struct.pack("<d", value))
    for name, parent, shift in subgrids:
        out += rec(b"SUB_NAME", name.ljust(8)) + rec(b"PARENT", parent.ljust(8))
        out += rec(b"CREATED", b" " * 8) + rec(b"UPDATED", b" " * 8)
        for key, v in ((b"S_LAT", 41 * 3600.0), (b"N_LAT", 43 * 3600.0), (b"E_LONG", -13 * 3600.0),
                       (b"W_LONG", -11 * 3600.0), (b"LAT_INC", 3600.0), (b"LONG_INC", 3600.0)):
            out += rec(key, struct.pack("<d", v))
        out += rec(b"GS_COUNT", struct.pack("<ii", 9, 0))
        out += struct.pack("<ffff", shift, shift, 0.0, 0.0) * 9
    return out + rec(b"END", struct.pack("<d", 0.0))


def test_grids_written_byte_by_byte_read_or_are_refused_without_a_crash(tmp_path):
    if not hasattr(griv, "DatumGrid"):
        pytest.skip("griv was built without grids (PROJ)")
    good = tmp_path / "good, with comma.gsb"
    good.write_bytes(ntv2_bytes([(b"A", b"NONE", 1.5)]))
    g = griv.DatumGrid(str(good))
    assert g.ellipsoid_mismatch == ""
    lat, lon = g.forward(42.0, 12.0)
    assert abs(lat - (42.0 + 1.5 / 3600)) < 1e-10 and abs(lon - (12.0 - 1.5 / 3600)) < 1e-10
    # Two sub-grids of one name: PROJ reads a NULL there (a crash); refused first.
    twice = tmp_path / "twice.gsb"
    twice.write_bytes(ntv2_bytes([(b"A", b"NONE", 1.0), (b"A", b"A", 2.0)]))
    with pytest.raises(ValueError, match='two sub-grids are named "A"'):
        griv.DatumGrid(str(twice))
    nan = tmp_path / "nan.gsb"
    nan.write_bytes(ntv2_bytes([(b"A", b"NONE", float("nan"))]))
    with pytest.raises(ValueError, match="latitude shift of node 1 is not finite"):
        griv.DatumGrid(str(nan))
    cut = tmp_path / "cut.gsb"
    cut.write_bytes(ntv2_bytes([(b"A", b"NONE", 1.0)])[:-60])
    with pytest.raises(ValueError, match="truncated"):
        griv.DatumGrid(str(cut))


# ---------------------------------------------------------------- fits

# Six fiducial points in cadastral Siena and the same by GNSS in RDN2008 / UTM 32.
CADASTRAL = {
    "PF01": (-1204.310, -845.220, 312.40), "PF02": (-1010.950, 402.880, 298.75),
    "PF03": (-215.440, 1180.060, 305.10), "PF04": (388.720, -1120.540, 331.95),
    "PF05": (902.115, 295.330, 322.80), "PF06": (1315.600, 1050.470, 340.05),
}
GNSS = [
    ("PF01", 688304.542, 4797572.247, 409.036), ("PF02", 689546.746, 4797800.489, 395.327),
    ("PF03", 690301.355, 4798617.491, 401.622), ("PF04", 687984.693, 4799156.947, 428.516),
    ("PF05", 689385.611, 4799709.832, 419.288), ("PF06", 690128.898, 4800144.303, 436.451),
]


def needs_fit():
    if not hasattr(griv, "fit"):
        pytest.skip("griv was built without fits (Eigen)")


def test_known_parameters_are_recovered():
    needs_fit()
    codes = list(CADASTRAL)
    x, y, h = (np.array([CADASTRAL[c][k] for c in codes]) for k in range(3))
    e, n, hh = griv.convert("cat-siena", "rdn2008-utm32", x, y, h)
    ce, cn = e.mean(), n.mean()
    theta, te, tn, dh = 12.0 / 206264.80624709636, 1.5, -0.75, 47.0
    c, s = math.cos(theta), math.sin(theta)
    target = {code: (ce + te + c * (e[i] - ce) - s * (n[i] - cn),
                     cn + tn + s * (e[i] - ce) + c * (n[i] - cn), hh[i] + dh)
              for i, code in enumerate(codes)}
    f = griv.fit("cat-siena", "rdn2008-utm32", CADASTRAL, target, model="rigid", vertical="offset")
    p = f.parameters
    assert p["tE"].value == pytest.approx(te, abs=1e-6)
    assert p["tN"].value == pytest.approx(tn, abs=1e-6)
    assert p["rotation"].value == pytest.approx(12.0, rel=1e-9)
    assert p["dH"].value == pytest.approx(dh, abs=1e-6)
    assert f.sigma0 < 1e-6 and f.redundancy == 9
    assert [r.code for r in f.residuals] == codes
    got = f.apply(x, y, h)
    np.testing.assert_allclose(got[0], [target[k][0] for k in codes], rtol=0, atol=1e-6)
    np.testing.assert_allclose(got[2], [target[k][2] for k in codes], rtol=0, atol=1e-6)
    np.testing.assert_allclose(f.correct(e, n, hh)[1], got[1], rtol=0, atol=0)


def griv_exe():
    exe = os.environ.get("GRIV_EXE")
    if not exe:
        pytest.skip("GRIV_EXE names no griv program")
    return exe


def test_the_fit_is_the_program_s_fit(tmp_path):
    needs_fit()
    exe = griv_exe()
    (tmp_path / "cad.csv").write_text("".join(f"{k},{x},{y},{h}\n" for k, (x, y, h) in CADASTRAL.items()))
    (tmp_path / "gnss.csv").write_text("".join(f"{k},{e},{n},{h}\n" for k, e, n, h in GNSS))
    subprocess.run([exe, "fit", "--from", "cat-siena", "--to", "rdn2008-utm32", "--model",
                    "similarity", "--vertical", "plane", "cad.csv", "gnss.csv", "-o", "fit.json"],
                   cwd=tmp_path, check=True, capture_output=True)
    program = json.loads((tmp_path / "fit.json").read_text())
    f = griv.fit("cat-siena", "rdn2008-utm32", CADASTRAL, GNSS, model="similarity",
                 vertical="plane")
    assert json.loads(f.to_json()) == program
    assert f.proj_pipeline == program["proj_pipeline"]
    assert {k: (v.value, v.sd) for k, v in f.parameters.items()} == {
        k: (v["value"], v["sd"]) for k, v in program["parameters"].items()}
    assert [r.loo_de for r in f.residuals] == [p["loo_de"] for p in program["points"]]
    # apply() writes what griv convert --fit writes.
    out = subprocess.run([exe, "convert", "--from", "cat-siena", "--to", "rdn2008-utm32",
                          "--fit", "fit.json", "cad.csv"], cwd=tmp_path, check=True,
                         capture_output=True, text=True).stdout.splitlines()
    for line, (code, (x, y, h)) in zip(out[1:], CADASTRAL.items()):
        words = line.split(",")
        e, n, hh = f.apply(x, y, h)
        assert words[0] == code
        assert (f"{e:.4f}", f"{n:.4f}", f"{hh:.4f}") == tuple(words[1:4])


@pytest.mark.parametrize("lang", ["en", "it"])
def test_the_report_and_pictures_are_the_program_s_bytes(tmp_path, lang):
    """Fit.report, Fit.svg and Fit.residuals_geojson write what griv fit
    writes with the same options: one writer under both front ends."""
    needs_fit()
    exe = griv_exe()
    (tmp_path / "cad.csv").write_text("".join(f"{k},{x},{y},{h}\n" for k, (x, y, h) in CADASTRAL.items()))
    (tmp_path / "gnss.csv").write_text("".join(f"{k},{e},{n},{h}\n" for k, e, n, h in GNSS))
    text = subprocess.run(
        [exe, "fit", "--from", "cat-siena", "--to", "rdn2008-utm32", "--model", "similarity",
         "--vertical", "offset", "--sigma", "0.01,0.02", "--alpha", "0.01", "--exclude", "PF03",
         "--lang", lang, "cad.csv", "gnss.csv", "--report", "fit.html", "--plot", "fit.svg",
         "--residuals", "fit.geojson"],
        cwd=tmp_path, check=True, capture_output=True).stdout
    f = griv.fit("cat-siena", "rdn2008-utm32", CADASTRAL, GNSS, model="similarity",
                 vertical="offset", sigma=0.01, vertical_sigma=0.02, alpha=0.01, exclude=["PF03"])
    assert f.report(lang=lang).encode("utf-8") == text
    assert f.report(lang, "html").encode("utf-8") == (tmp_path / "fit.html").read_bytes()
    assert f.svg(lang=lang).encode("utf-8") == (tmp_path / "fit.svg").read_bytes()
    assert f.residuals_geojson().encode("utf-8") == (tmp_path / "fit.geojson").read_bytes()
    # The picture inside the page is the picture of the same language.
    assert f.svg(lang) in f.report(lang, "html")
    with pytest.raises(ValueError, match="lang must be en or it"):
        f.report(lang="fr")
    with pytest.raises(ValueError, match="format must be text or html"):
        f.report(format="pdf")


def test_a_long_fit_shows_the_progress_line_of_griv_convert_on_a_terminal(tmp_path):
    """1,200 control points of a rigid fit: its leave-one-out refits on
    standard error as griv convert shows rows, when that is a terminal, the
    line taken off at the end; nothing on a pipe."""
    needs_fit()
    exe = griv_exe()
    rng = np.random.default_rng(5)
    n = 1200
    e, nn = 1687000 + rng.uniform(-15000, 15000, n), 4797000 + rng.uniform(-15000, 15000, n)
    E, N, _ = griv.convert("gb-west", "rdn2008-utm32", e, nn)
    (tmp_path / "a.csv").write_text("".join(f"P{i},{e[i]:.3f},{nn[i]:.3f}\n" for i in range(n)))
    (tmp_path / "b.csv").write_text("".join(
        f"P{i},{E[i] + 0.3 + rng.normal(0, 0.01):.3f},{N[i] - 0.2 + rng.normal(0, 0.01):.3f}\n"
        for i in range(n)))
    args = [exe, "fit", "--from", "gb-west", "--to", "rdn2008-utm32", "--model", "rigid",
            "a.csv", "b.csv", "-o", "fit.json"]
    import pty  # noqa: PLC0415 - POSIX only, as the terminal is
    master, slave = pty.openpty()
    try:
        done = subprocess.run(args, cwd=tmp_path, stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the terminal's other side is closed
                break
            if not chunk:
                break
            seen += chunk
    finally:
        os.close(master)
    assert done.returncode == 0, seen
    assert b"\rgriv: 0 refits, 0 refits/s, 0%, 0 s left\x1b[K" in seen
    assert seen.endswith(b"\r\x1b[K")
    piped = subprocess.run(args, cwd=tmp_path, capture_output=True)
    assert piped.returncode == 0 and b"refits" not in piped.stderr


@pytest.mark.parametrize("source, target, kwargs, message", [
    (CADASTRAL, GNSS[:5], {}, "source points without a target point: PF06"),
    ({"PF01": CADASTRAL["PF01"]}, GNSS[:1], {}, "1 point is too few for the similarity model"),
    (CADASTRAL, GNSS + [("PF01", 1.0, 2.0)], {}, "code PF01 twice"),
    (CADASTRAL, GNSS, {"model": "spline"}, "model must be"),
    (CADASTRAL, GNSS, {"vertical": "tilted"}, "vertical must be"),
    ({"A": (0.0, 0.0), "B": (0.0, 0.0)}, [("A", 688000.0, 4797000.0), ("B", 688001.0, 4797000.0)],
     {"model": "rigid"}, "coincide"),
])
def test_unusable_control_points_raise(source, target, kwargs, message):
    needs_fit()
    with pytest.raises(ValueError, match=message):
        griv.fit("cat-siena", "rdn2008-utm32", source, target, **kwargs)


@pytest.mark.parametrize("name", ["DatumGrid", "Fit"])
def test_the_stubs_name_the_methods_with_the_module_arguments(name):
    import ast
    import pathlib
    import re
    if not hasattr(griv, name):
        pytest.skip(f"griv was built without {name}")
    stubs = pathlib.Path(__file__).resolve().parent.parent / "griv" / "__init__.pyi"
    node = next(n for n in ast.parse(stubs.read_text()).body
                if isinstance(n, ast.ClassDef) and n.name == name)
    methods = {f.name: f for f in node.body if isinstance(f, ast.FunctionDef)
               and not f.name.startswith("_") and not f.decorator_list}
    cls = getattr(griv, name)
    public = {n for n in dir(cls) if not n.startswith("_") and callable(getattr(cls, n))}
    assert set(methods) == public
    for m, f in methods.items():
        first = getattr(cls, m).__doc__.splitlines()[0]
        sig = first[first.index("(") + 1:first.rindex(")")]
        assert [a.arg for a in f.args.args + f.args.kwonlyargs] == re.findall(r"(\w+):", sig), m

"""The GRIV Processing provider run headless through qgis_process on files
made here, against the griv command line (GRIV_EXE) and the griv module.

Environment: PYTHONPATH holds the griv module; GRIV_EXE the griv program;
GRIV_QGIS_PLUGINPATH the folder holding griv_processing (default: the
source tree's qgis/). Without qgis_process the tests are skipped, unless
GRIV_QGIS_REQUIRED=1 (the test command), where that is a failure.
"""
import json
import math
import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

import griv

if os.environ.get("GRIV_QGIS_REQUIRED") != "1":
    pytest.importorskip("osgeo", reason="the QGIS tests read their files with GDAL's Python "
                                        "bindings (Debian: python3-gdal)")
from osgeo import ogr, osr  # noqa: E402

ogr.UseExceptions()
HERE = Path(__file__).resolve().parent
QGIS_PROCESS = shutil.which("qgis_process.bin") or shutil.which("qgis_process")
if QGIS_PROCESS is None:
    if os.environ.get("GRIV_QGIS_REQUIRED") == "1":
        raise RuntimeError("qgis_process is missing (Debian: qgis, qgis-providers, python3-qgis)")
    pytest.skip("qgis_process not found: install QGIS (Debian: qgis qgis-providers python3-qgis) "
                "to run the Processing provider's tests", allow_module_level=True)
GRIV_EXE = os.environ.get("GRIV_EXE", "griv")
SYSTEMS = [s for s in griv.systems() if s.kind != "mgrs"]
ALL_SYSTEMS = griv.systems()


def index(key):
    """A system's place in the algorithms' lists of systems of numbers."""
    return [s.key for s in SYSTEMS].index(key)


@pytest.fixture(scope="module")
def qgis(tmp_path_factory):
    """Runs qgis_process with a profile of its own (HOME) and the plugin
    enabled; returns run(args) -> (json result or None, completed process)."""
    home = tmp_path_factory.mktemp("home")
    env = dict(os.environ)
    env.update(HOME=str(home), QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=str(home / "run"),
               QGIS_PLUGINPATH=os.environ.get("GRIV_QGIS_PLUGINPATH", str(HERE.parent)))
    (home / "run").mkdir(mode=0o700)

    def run(*args, check=True, **extra):
        p = subprocess.run([QGIS_PROCESS, *args], env={**env, **extra}, capture_output=True,
                           text=True, timeout=300)
        if check and p.returncode != 0:
            raise AssertionError(f"qgis_process {' '.join(args)}: status {p.returncode}\n"
                                 f"{p.stdout}\n{p.stderr}")
        return p

    run("plugins", "enable", "griv_processing")

    def algorithm(name, check=True, **params):
        args = ["--json", "run", f"griv:{name}", "--"]
        for k, v in params.items():
            for item in (v if isinstance(v, list) else [v]):
                args.append(f"{k}={item}")
        p = run(*args, check=check)
        return (json.loads(p.stdout[p.stdout.index("{"):]) if p.returncode == 0 else None), p

    run.algorithm = algorithm
    run.env = env
    return run


def test_list_shows_the_provider_and_its_algorithms(qgis):
    out = qgis("list").stdout
    assert "GRIV" in out
    for name, title in [("convertlayer", "Convert layer"),
                        ("convertpointtable", "Convert point table"),
                        ("fitcontrolpoints", "Fit control points"),
                        ("addsystems", "Add GRIV systems to QGIS")]:
        assert f"griv:{name}\t{title}" in out
    helptext = qgis("help", "griv:convertlayer").stdout
    assert "seven-parameter" in helptext and "cat-siena" in helptext
    # The README's qgis_process example names cat-siena -> rdn2008-utm32 by number.
    readme = Path(os.environ.get("GRIV_README", HERE.parent.parent / "README.md"))
    if readme.exists():
        import re

        example = readme.read_text()
        assert int(re.search(r"SOURCE_SYSTEM=(\d+)", example).group(1)) == index("cat-siena") + 1
        assert int(re.search(r"TARGET_SYSTEM=(\d+)", example).group(1)) == index("rdn2008-utm32")
    # In Italian where QGIS speaks it; the ids stay.
    italiano = qgis("list", LANG="it_IT.UTF-8", LC_ALL="it_IT.UTF-8").stdout
    for name, title in [("convertlayer", "Converti layer"),
                        ("convertpointtable", "Converti tabella di punti"),
                        ("fitcontrolpoints", "Adatta punti di appoggio"),
                        ("addsystems", "Aggiungi i sistemi GRIV a QGIS")]:
        assert f"griv:{name}\t{title}" in italiano
    assert "sette parametri" in qgis("help", "griv:convertlayer", LANG="it_IT.UTF-8",
                                     LC_ALL="it_IT.UTF-8").stdout


# Cadastral parcels around Siena (X north, Y east of Torre del Mangia, metres),
# up to 30 km out, with a hole and a multipolygon; GIS order is Y, X.
def parcel(y0, x0, size):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for dy, dx in [(0, 0), (size, 0), (size, size * 0.8), (0.3 * size, size * 1.1), (0, 0)]:
        ring.AddPoint_2D(y0 + dy + 0.123456, x0 + dx - 0.654321)
    return ring


def polygon_layer(path, srs=None):
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(path))
    layer = ds.CreateLayer("particelle", srs, ogr.wkbMultiPolygon)
    for name, kind in [("foglio", ogr.OFTInteger), ("mappale", ogr.OFTString),
                       ("area_m2", ogr.OFTReal), ("rilievo", ogr.OFTDate)]:
        layer.CreateField(ogr.FieldDefn(name, kind))
    shapes = []
    rng = np.random.default_rng(7)
    for k in range(12):
        y0, x0 = rng.uniform(-30000, 30000, 2)
        multi = ogr.Geometry(ogr.wkbMultiPolygon)
        poly = ogr.Geometry(ogr.wkbPolygon)
        poly.AddGeometry(parcel(y0, x0, 150.0 + 10 * k))
        if k % 3 == 0:  # a courtyard
            poly.AddGeometry(parcel(y0 + 40, x0 + 40, 30.0))
        multi.AddGeometry(poly)
        if k % 4 == 1:
            second = ogr.Geometry(ogr.wkbPolygon)
            second.AddGeometry(parcel(y0 + 500, x0 - 700, 80.0))
            multi.AddGeometry(second)
        shapes.append(multi)
    for k, multi in enumerate(shapes):
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("foglio", 100 + k)
        f.SetField("mappale", f"{k * 7}/{'ab'[k % 2]} è")
        f.SetField("area_m2", multi.GetArea())
        f.SetField("rilievo", 1950 + k, 3, 17, 0, 0, 0, 0)
        f.SetGeometry(multi)
        layer.CreateFeature(f)
    ds = None


class Layer:
    """The first layer of a file, its dataset held open while it is used."""

    def __init__(self, path):
        self.ds = ogr.Open(str(path))
        self.layer = self.ds.GetLayer(0)

    def __getattr__(self, name):
        return getattr(self.layer, name)

    def __iter__(self):
        yield from self.layer  # the generator holds self, and so the dataset


def features(path):
    ds = ogr.Open(str(path))
    layer = ds.GetLayer(0)
    out = {}
    for f in layer:
        g = f.GetGeometryRef()
        pts = []
        if g is not None:
            for i in range(g.GetGeometryCount()):
                poly = g.GetGeometryRef(i)
                for j in range(poly.GetGeometryCount()):
                    pts += poly.GetGeometryRef(j).GetPoints()
        out[f.GetFID()] = ({k: f.GetField(k) for k in f.keys()}, pts)
    return out


def test_convert_layer_gives_griv_convert_vertices_attributes_and_crs(qgis, tmp_path):
    src = tmp_path / "siena.gpkg"
    polygon_layer(src)
    cli = tmp_path / "cli.gpkg"
    subprocess.run([GRIV_EXE, "convert", "-q", "--from", "cat-siena", "--to", "rdn2008-utm32",
                    str(src), "-o", str(cli)], check=True, capture_output=True)
    out = tmp_path / "qgis.gpkg"
    result, p = qgis.algorithm("convertlayer", INPUT=src, SOURCE_SYSTEM=index("cat-siena") + 1,
                               TARGET_SYSTEM=index("rdn2008-utm32"), OUTPUT=out)
    assert result["results"]["CONVERTED"] == 12 and result["results"]["REJECTED"] == 0
    # The log states the datum shift and how far it is from QGIS's ballpark.
    log = p.stdout + p.stderr
    assert "seven-parameter" in log and "bessel-genova -> rdn2008" in log
    expected, got = features(cli), features(out)
    assert sorted(got) == sorted(expected)
    worst = 0.0
    for fid, (attrs, pts) in expected.items():
        assert got[fid][0] == attrs
        assert len(got[fid][1]) == len(pts) > 0
        worst = max(worst, float(np.max(np.abs(np.array(got[fid][1]) - np.array(pts)))))
    assert worst <= 1e-9, worst
    # Against the module itself too: the cli's first vertex, converted anew.
    y, x = features(src)[1][1][0]
    e, n, _ = griv.convert("cat-siena", "rdn2008-utm32", x, y)
    assert abs(got[1][1][0][0] - e) < 1e-9 and abs(got[1][1][0][1] - n) < 1e-9
    info = subprocess.run(["ogrinfo", "-so", "-al", "-ro", str(out)],
                          capture_output=True, text=True, check=True).stdout
    written = Layer(out)
    srs = written.GetSpatialRef()
    assert srs.GetAuthorityName(None) == "EPSG" and srs.GetAuthorityCode(None) == "6707", info
    assert 'ID["EPSG",6707]' in info


def test_convert_layer_from_the_layers_crs_logs_a_rejected_feature(qgis, tmp_path):
    # A Gauss-Boaga layer declared as EPSG:3003, one point 3000 km east: griv
    # rejects it, the others go on; the layer's CRS names the source system.
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(3003)
    src = tmp_path / "gb.gpkg"
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(src))
    layer = ds.CreateLayer("punti", srs, ogr.wkbPoint25D)
    layer.CreateField(ogr.FieldDefn("nome", ogr.OFTString))
    for name, (e, n, h) in {"a": (1681910.643, 4818888.161, 312.5),
                            "b": (1702345.5, 4795123.25, 250.0),
                            "far": (1.0e9, 4818888.161, 0.0)}.items():
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetField("nome", name)
        g = ogr.Geometry(ogr.wkbPoint25D)
        g.AddPoint(e, n, h)
        f.SetGeometry(g)
        layer.CreateFeature(f)
    ds = None
    cli = tmp_path / "cli.gpkg"
    p_cli = subprocess.run([GRIV_EXE, "convert", "-q", "--to", "wgs84", str(src), "-o", str(cli)],
                           capture_output=True, text=True)
    assert p_cli.returncode == 1
    out = tmp_path / "wgs.gpkg"
    result, p = qgis.algorithm("convertlayer", INPUT=src, TARGET_SYSTEM=index("wgs84"), OUTPUT=out)
    assert result["results"]["CONVERTED"] == 2 and result["results"]["REJECTED"] == 1
    # The same feature and reason as the command line's "FILE:3: reason".
    reason = [line for line in p_cli.stderr.splitlines() if ":3: " in line][0].split(":3: ", 1)[1]
    assert f":3: {reason}" in p.stdout + p.stderr
    expected, got = features(cli), features(out)
    ds_e, ds_g = Layer(str(cli)), Layer(str(out))
    for fe, fg in zip(ds_e, ds_g):
        assert fe.GetField("nome") == fg.GetField("nome")
        pe, pg = fe.GetGeometryRef().GetPoint(), fg.GetGeometryRef().GetPoint()
        assert np.max(np.abs(np.subtract(pe, pg))) <= 1e-9, (pe, pg)
    assert len(expected) == len(got) == 2
    written = Layer(out)
    assert written.GetSpatialRef().GetAuthorityCode(None) == "4326"


@pytest.fixture(scope="module")
def registered(qgis):
    """The first run of Add GRIV systems in the tests' profile."""
    first, _ = qgis.algorithm("addsystems")
    return first


def reproject(qgis, tmp_path, crs, target, gis_points, **env):
    """QGIS's own reprojection of points (GIS order) from a CRS to another:
    assigned to a GeoPackage without a CRS, then native:reprojectlayer."""
    src = tmp_path / "lattice.gpkg"
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(src))
    layer = ds.CreateLayer("punti", None, ogr.wkbPoint)
    for x, y in gis_points:
        f = ogr.Feature(layer.GetLayerDefn())
        g = ogr.Geometry(ogr.wkbPoint)
        g.AddPoint_2D(float(x), float(y))
        f.SetGeometry(g)
        layer.CreateFeature(f)
    ds = None
    assigned, out = tmp_path / "assigned.gpkg", tmp_path / "out.gpkg"
    qgis("run", "native:assignprojection", "--", f"INPUT={src}", f"CRS={crs}",
         f"OUTPUT={assigned}", **env)
    qgis("run", "native:reprojectlayer", "--", f"INPUT={assigned}", f"TARGET_CRS={target}",
         f"OUTPUT={out}", **env)
    layer = Layer(out)
    return np.array([f.GetGeometryRef().GetPoint_2D() for f in layer])


@pytest.mark.parametrize("key, target", [("cat-roma", "rdn2008-utm33"),
                                         ("cat-v-palombo", "rdn2008-utm33"),
                                         ("bessel-genova", "rdn2008")])
def test_qgis_reprojection_from_other_registered_systems_agrees_with_griv(
        qgis, tmp_path, registered, key, target):
    # A 5 x 5 lattice over the middle of the system's area (other datums, a
    # prime meridian at Genova), against griv; geographic within 0.2 mm too.
    crs = dict(item.split("=") for item in registered["results"]["CRS"].split(","))
    s = {x.key: x for x in SYSTEMS}[key]
    south, west, north, east = s.area
    lat, lon = np.meshgrid(np.linspace(south, north, 7)[1:-1], np.linspace(west, east, 7)[1:-1])
    c1, c2, _ = griv.convert("wgs84", key, lat.ravel(), lon.ravel())
    xs, ys = (c1, c2) if s.kind == "grid" else (c2, c1)
    got = reproject(qgis, tmp_path, crs[key], f"EPSG:{ {x.key: x for x in SYSTEMS}[target].epsg}",
                    zip(xs, ys))
    a, b, _ = griv.convert(key, target, c1, c2)
    if {x.key: x for x in SYSTEMS}[target].kind == "geographic":  # lat, lon -> metres
        dy = (got[:, 1] - a) * 111_195.0
        dx = (got[:, 0] - b) * 111_195.0 * np.cos(np.radians(a))
    else:
        dx, dy = got[:, 0] - a, got[:, 1] - b
    worst = float(np.max(np.hypot(dx, dy)))
    assert worst <= 2e-4, worst


def test_add_systems_is_idempotent_and_qgis_reprojection_agrees_with_griv(qgis, tmp_path,
                                                                          registered):
    without_code = [s.key for s in SYSTEMS if not s.epsg]
    first = registered
    assert first["results"]["ADDED"] == len(without_code) == 12
    again, _ = qgis.algorithm("addsystems")
    assert again["results"]["ADDED"] == 0 and again["results"]["UPDATED"] == 0
    crs = dict(item.split("=") for item in again["results"]["CRS"].split(","))
    assert sorted(crs) == sorted(without_code)
    assert crs == dict(item.split("=") for item in first["results"]["CRS"].split(","))

    # A 9 x 9 lattice over the Siena system's +-50 km, in a GeoPackage without
    # a CRS; QGIS assigns the registered one and reprojects with its own means.
    xs, ys = np.meshgrid(np.linspace(-50000, 50000, 9), np.linspace(-50000, 50000, 9))
    X, Y = xs.ravel() + 0.3125, ys.ravel() - 0.6875
    got = reproject(qgis, tmp_path, crs["cat-siena"], "EPSG:6707", zip(Y, X))  # GIS: Y, X
    e, n, _ = griv.convert("cat-siena", "rdn2008-utm32", X, Y)
    worst = float(np.max(np.hypot(got[:, 0] - e, got[:, 1] - n)))
    assert worst <= 2e-4, worst


def test_convert_point_table_from_csv_and_xlsx(qgis, tmp_path):
    rows = [("V1", 43.318147, 11.326589, 322.0), ("V2", 43.1, 11.0, 150.25),
            ("V3", 42.75, 11.9, ""), ("bad", 43.0, "east", 1.0)]
    csv = tmp_path / "punti.csv"
    csv.write_text("nome,lat,lon,quota\n" + "".join(f"{c},{a},{b},{h}\n" for c, a, b, h in rows))
    xlsx = tmp_path / "punti.xlsx"
    subprocess.run(["ogr2ogr", "-f", "XLSX", "-oo", "AUTODETECT_TYPE=YES", str(xlsx), str(csv)],
                   check=True)
    targets = ["gb-west", "cat-siena", "mgrs-wgs84"]
    t_index = [[s.key for s in ALL_SYSTEMS].index(k) for k in targets]
    good = [r for r in rows if r[0] != "bad"]
    plain = tmp_path / "good.csv"
    plain.write_text("".join(f"{c},{a},{b},{h}\n" for c, a, b, h in good))
    cli = subprocess.run([GRIV_EXE, "convert", "--from", "wgs84", "--to", ",".join(targets),
                          str(plain)], capture_output=True, text=True, check=True).stdout
    import csv as csvmod
    expected = list(csvmod.DictReader(cli.splitlines()))
    for source in (csv, xlsx):
        points, table = tmp_path / f"{source.suffix[1:]}_p.gpkg", tmp_path / f"{source.suffix[1:]}_t.csv"
        result, p = qgis.algorithm(
            "convertpointtable", INPUT=source, SOURCE_SYSTEM=index("wgs84"), CODE_FIELD="nome",
            C1_FIELD="lat", C2_FIELD="lon", H_FIELD="quota", TARGET_SYSTEMS=",".join(map(str, t_index)),
            OUTPUT_POINTS=points, OUTPUT_TABLE=table)
        assert result["results"]["CONVERTED"] == 3 and result["results"]["REJECTED"] == 1
        # The feature id (a CSV's data row, a spreadsheet's row) and griv's reason.
        fid = 4 if source == csv else 5
        line = [x for x in (p.stdout + p.stderr).splitlines() if x.startswith(f"punti:{fid}: ")]
        assert line and "column 'lon'" in line[0] and "not a number" in line[0], p.stderr
        got = list(csvmod.DictReader(table.read_text().splitlines()))
        assert [r["nome"] for r in got] == ["V1", "V2", "V3"]
        for g, x in zip(got, expected):
            for column in griv.systems()[t_index[0]].columns + griv.systems()[t_index[1]].columns:
                if x[column] == "":
                    assert g[column] == "", column
                else:
                    assert abs(float(g[column]) - float(x[column])) < 1.5e-3, column
            assert g["mgrs-wgs84"] == x["mgrs-wgs84"]
        layer = Layer(str(points))
        assert layer.GetSpatialRef().GetAuthorityCode(None) == "3003"
        for f, x in zip(layer, expected):
            px, py, _ = f.GetGeometryRef().GetPoint()
            quota = f.GetField("quota")
            e, n, _ = griv.convert("wgs84", "gb-west", float(f.GetField("lat")),
                                   float(f.GetField("lon")), float(quota) if quota else math.nan)
            assert abs(px - e) < 1e-9 and abs(py - n) < 1e-9
            assert abs(px - float(x["gb-west_e"])) < 1.5e-3


def control_lists(tmp_path):
    """Eight cadastral points of the Siena system and their RDN2008 / UTM 32
    coordinates with centimetre noise (a survey's): text for the command line
    (no header) and CSV for QGIS (a header), the same numbers."""
    rng = np.random.default_rng(11)
    X = rng.uniform(-8000, 8000, 8)
    Y = rng.uniform(-8000, 8000, 8)
    h = rng.uniform(200, 600, 8)
    e, n, H = griv.convert("cat-siena", "rdn2008-utm32", X, Y, h)
    e = e + 1.25 + rng.normal(0, 0.02, 8)
    n = n - 0.75 + rng.normal(0, 0.02, 8)
    H = H + 0.4 + rng.normal(0, 0.02, 8)
    src = [f"T{k},{X[k]:.3f},{Y[k]:.3f},{h[k]:.3f}" for k in range(8)]
    dst = [f"T{k},{e[k]:.3f},{n[k]:.3f},{H[k]:.3f}" for k in reversed(range(8))]
    paths = {}
    for name, lines in (("src", src), ("dst", dst)):
        (tmp_path / f"{name}.txt").write_text("\n".join(lines) + "\n")
        (tmp_path / f"{name}.csv").write_text("code,first,second,height\n" + "\n".join(lines) + "\n")
        paths[name] = tmp_path / f"{name}.csv"
    return paths


def test_fit_control_points_writes_griv_fits_file_residuals_and_report(qgis, tmp_path):
    paths = control_lists(tmp_path)
    cli = tmp_path / "cli.json"
    subprocess.run([GRIV_EXE, "fit", "--from", "cat-siena", "--to", "rdn2008-utm32",
                    "--model", "similarity", "--vertical", "offset", str(tmp_path / "src.txt"),
                    str(tmp_path / "dst.txt"), "-o", str(cli), "--lang", "en", "--report",
                    str(tmp_path / "cli.html")], check=True, capture_output=True)
    fit_file, report, residuals = tmp_path / "q.json", tmp_path / "q.html", tmp_path / "res.gpkg"
    result, p = qgis.algorithm(
        "fitcontrolpoints",
        SOURCE_POINTS=paths["src"], SOURCE_SYSTEM=index("cat-siena") + 1, SOURCE_CODE="code",
        SOURCE_C1="first", SOURCE_C2="second", SOURCE_H="height",
        TARGET_POINTS=paths["dst"], TARGET_SYSTEM=index("rdn2008-utm32") + 1, TARGET_CODE="code",
        TARGET_C1="first", TARGET_C2="second", TARGET_H="height",
        MODEL=1, VERTICAL=1, FIT_FILE=fit_file, REPORT=report, RESIDUALS=residuals,
        ARROWS=tmp_path / "arrows.gpkg", ARROW_SCALE=500, LANGUAGE=0)
    assert fit_file.read_bytes() == cli.read_bytes()
    fit = json.loads(cli.read_text())
    layer = Layer(str(residuals))
    assert layer.GetFeatureCount() == 8
    assert layer.GetSpatialRef().GetAuthorityCode(None) == "6707"
    # Residuals are known minus fitted: the known list less the fit file's
    # correction of the source points.
    rows = {line.split(",")[0]: [float(v) for v in line.split(",")[1:]]
            for line in (tmp_path / "src.txt").read_text().split()}
    known = {line.split(",")[0]: [float(v) for v in line.split(",")[1:]]
             for line in (tmp_path / "dst.txt").read_text().split()}
    correction = griv.Correction.from_json(fit_file.read_text())
    for f in layer:
        x, y, h = rows[f.GetField("code")]
        e, n, H = correction.correct(*griv.convert("cat-siena", "rdn2008-utm32", x, y, h))
        ke, kn, kh = known[f.GetField("code")]
        assert abs(f.GetField("de") - (ke - e)) < 1e-6 and abs(f.GetField("dn") - (kn - n)) < 1e-6
        assert abs(f.GetField("dh") - (kh - H)) < 1e-6
        px, py = f.GetGeometryRef().GetPoint_2D()
        assert (px, py) == (ke, kn)
        assert math.isfinite(f.GetField("loo_de")) and abs(f.GetField("de")) < 0.1
        assert abs(f.GetField("residual") - math.hypot(f.GetField("de"), f.GetField("dn"))) < 1e-12
    # The arrows: from each known point along its residual, 500 times.
    arrows = Layer(tmp_path / "arrows.gpkg")
    for f in arrows:
        (x0, y0), (x1, y1) = f.GetGeometryRef().GetPoints()
        assert abs(x1 - x0 - 500 * f.GetField("de")) < 1e-6
        assert abs(y1 - y0 - 500 * f.GetField("dn")) < 1e-6
    # The report is griv fit's own page, byte for byte.
    assert report.read_bytes() == (tmp_path / "cli.html").read_bytes()
    assert result["results"]["SIGMA0"] > 0 and fit

    # The fit file corrects Convert layer's conversion as griv convert --fit
    # corrects a point list's.
    pts = tmp_path / "pts.gpkg"
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(pts))
    lyr = ds.CreateLayer("p", None, ogr.wkbPoint25D)
    for y, x, z in [(1234.5, -2345.25, 300.0), (-4000.0, 5000.0, 410.5)]:
        f = ogr.Feature(lyr.GetLayerDefn())
        g = ogr.Geometry(ogr.wkbPoint25D)
        g.AddPoint(y, x, z)
        f.SetGeometry(g)
        lyr.CreateFeature(f)
    ds = None
    out = tmp_path / "fitted.gpkg"
    result, p = qgis.algorithm("convertlayer", INPUT=pts, SOURCE_SYSTEM=index("cat-siena") + 1,
                               TARGET_SYSTEM=index("rdn2008-utm32"), FIT=fit_file, OUTPUT=out)
    assert "the fit q.json (similarity, vertical offset)" in p.stdout + p.stderr
    listing = tmp_path / "list.txt"
    listing.write_text("A,-2345.25,1234.5,300.0\nB,5000.0,-4000.0,410.5\n")
    cli_out = subprocess.run([GRIV_EXE, "convert", "--from", "cat-siena", "--to", "rdn2008-utm32",
                              "--fit", str(fit_file), str(listing)],
                             capture_output=True, text=True, check=True).stdout
    import csv as csvmod
    rows = list(csvmod.DictReader(cli_out.splitlines()))
    for f, r in zip(Layer(str(out)), rows):
        x, y, z = f.GetGeometryRef().GetPoint()
        assert abs(x - float(r["rdn2008-utm32_e"])) < 1e-3 and abs(y - float(r["rdn2008-utm32_n"])) < 1e-3
        assert abs(z - float(r["rdn2008-utm32_h"])) < 1e-3


@pytest.mark.parametrize("params, options", [
    ({"SIGMA": 0.02, "VERTICAL_SIGMA": 0.03, "ALPHA": 0.01, "EXCLUDE": "T3, T5", "LANGUAGE": 1},
     ["--sigma", "0.02,0.03", "--alpha", "0.01", "--exclude", "T3,T5", "--lang", "it"]),
    ({"SIGMA": 0.015, "MODEL": 0, "VERTICAL": 2, "LANGUAGE": 0},
     ["--sigma", "0.015", "--model", "rigid", "--vertical", "plane", "--lang", "en"]),
    ({"ALPHA": 0.05, "EXCLUDE": "T0", "MODEL": 2, "LANGUAGE": 1},
     ["--alpha", "0.05", "--exclude", "T0", "--model", "affine", "--lang", "it"]),
])
def test_fit_control_points_takes_griv_fits_statistics_options(qgis, tmp_path, params, options):
    """The a priori sds, alpha, the excluded codes and the report's language
    give the fit file and the report of griv fit with the same options."""
    control_lists(tmp_path)
    for option, default in (("--model", "similarity"), ("--vertical", "offset")):
        if option not in options:
            options = [option, default] + options
    subprocess.run([GRIV_EXE, "fit", "--from", "cat-siena", "--to", "rdn2008-utm32", *options,
                    str(tmp_path / "src.txt"), str(tmp_path / "dst.txt"), "-o",
                    str(tmp_path / "cli.json"), "--report", str(tmp_path / "cli.html")],
                   check=True, capture_output=True)
    layers = {}
    for side in ("SOURCE", "TARGET"):
        name = "src" if side == "SOURCE" else "dst"
        layers.update({f"{side}_POINTS": tmp_path / f"{name}.csv", f"{side}_CODE": "code",
                       f"{side}_C1": "first", f"{side}_C2": "second", f"{side}_H": "height"})
    base = dict(layers, SOURCE_SYSTEM=index("cat-siena") + 1,
                TARGET_SYSTEM=index("rdn2008-utm32") + 1, MODEL=1, VERTICAL=1,
                FIT_FILE=tmp_path / "q.json", REPORT=tmp_path / "q.html")
    qgis.algorithm("fitcontrolpoints", **{**base, **params},
                   RESIDUALS=tmp_path / "res.gpkg")
    assert (tmp_path / "q.json").read_bytes() == (tmp_path / "cli.json").read_bytes()
    assert (tmp_path / "q.html").read_bytes() == (tmp_path / "cli.html").read_bytes()
    fit = json.loads((tmp_path / "q.json").read_text())
    checks = sorted(c.strip() for c in params.get("EXCLUDE", "").split(",") if c.strip())
    assert sorted(p["code"] for p in fit["points"] if p["check"]) == checks
    # The residual layer carries each point's w-tests and marks as the fit file does.
    points = {p["code"]: p for p in fit["points"]}
    layer = Layer(str(tmp_path / "res.gpkg"))
    assert layer.GetFeatureCount() == 8
    for f in layer:
        p = points[f.GetField("code")]
        assert (bool(f.GetField("check")), bool(f.GetField("outlier"))) == (p["check"], p["outlier"])
        for name, w in zip(("w1", "w2", "w3"), p["w"]):
            assert (f.GetField(name) is None) if w is None else abs(f.GetField(name) - w) < 1e-12
    # A code to leave out that no point has: the library's own message.
    _, p = qgis.algorithm("fitcontrolpoints", check=False, **{**base, **params, "EXCLUDE": "T9"})
    assert p.returncode != 0 and "no control point T9 to leave out of the fit" in p.stdout + p.stderr


def test_convert_layer_through_an_ntv2_grid(qgis, tmp_path):
    # constant.gsb: 1" north, 2" west from Roma 1940 (MM1940) to RDN2008.
    grids = tmp_path / "grids"
    subprocess.run(["sh", str(HERE.parent.parent / "tests" / "gridshift" / "make_grids.sh"),
                    str(grids)], check=True, capture_output=True)
    grid = grids / "constant.gsb"
    if not grid.exists():
        pytest.skip("no gdal_create / gdal_translate to make the test grid")
    src = tmp_path / "gb.gpkg"
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(3003)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(src))
    layer = ds.CreateLayer("linee", srs, ogr.wkbLineString)
    line = ogr.Geometry(ogr.wkbLineString)
    E, N, _ = griv.convert("roma40", "gb-west", [42.9, 42.3, 41.6], [11.1, 11.5, 11.9])
    E, N = np.round(E, 3).tolist(), np.round(N, 3).tolist()
    for e, n in zip(E, N):
        line.AddPoint_2D(e, n)
    f = ogr.Feature(layer.GetLayerDefn())
    f.SetGeometry(line)
    layer.CreateFeature(f)
    ds = None
    out = tmp_path / "utm.gpkg"
    result, p = qgis.algorithm("convertlayer", INPUT=src, TARGET_SYSTEM=index("rdn2008-utm32"),
                               GRID=grid, OUTPUT=out)
    assert "NTv2 grid constant.gsb" in p.stdout + p.stderr
    written = Layer(out)
    got = np.array([f.GetGeometryRef().GetPoints() for f in written][0])
    e, n, _ = griv.DatumGrid(str(grid)).convert("gb-west", "rdn2008-utm32", E, N, 0.0)
    assert np.max(np.abs(got - np.column_stack([e, n]))) <= 1e-9
    # The grid moves the points by metres from the seven parameters' result.
    e7, n7, _ = griv.convert("gb-west", "rdn2008-utm32", E, N, 0.0)
    assert np.min(np.hypot(got[:, 0] - e7, got[:, 1] - n7)) > 0.5


def test_a_system_without_code_is_written_with_grivs_wkt_and_read_back(qgis, tmp_path):
    # RDN2008 points to cat-siena: the output declares griv's WKT, which
    # Convert layer then recognises as cat-siena on its own, as it does the
    # PROJ string griv convert declares for the same layer.
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(6707)
    src = tmp_path / "utm.gpkg"
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(src))
    layer = ds.CreateLayer("p", srs, ogr.wkbPoint)
    E, N = [688304.542, 690000.0, 676543.21], [4797572.247, 4790000.0, 4812345.67]
    for e, n in zip(E, N):
        f = ogr.Feature(layer.GetLayerDefn())
        g = ogr.Geometry(ogr.wkbPoint)
        g.AddPoint_2D(e, n)
        f.SetGeometry(g)
        layer.CreateFeature(f)
    ds = None
    cat = tmp_path / "cat.gpkg"
    qgis.algorithm("convertlayer", INPUT=src, TARGET_SYSTEM=index("cat-siena"), OUTPUT=cat)
    written = Layer(cat)
    wkt = written.GetSpatialRef().ExportToWkt(["FORMAT=WKT2_2019"])
    assert wkt.startswith("BOUNDCRS") and "cat-siena" in wkt and "proj=pipeline" in wkt
    X, Y, _ = griv.convert("rdn2008-utm32", "cat-siena", E, N, 0.0)
    got = np.array([f.GetGeometryRef().GetPoint_2D() for f in written])
    assert np.max(np.abs(got - np.column_stack([Y, X]))) <= 1e-9  # GIS order: Y, X
    cli = tmp_path / "cli_cat.gpkg"
    subprocess.run([GRIV_EXE, "convert", "-q", "--to", "cat-siena", str(src), "-o", str(cli)],
                   check=True, capture_output=True)
    e, n, _ = griv.convert("cat-siena", "rdn2008-utm32", X, Y, 0.0)
    for path in (cat, cli):
        back = tmp_path / f"back_{path.stem}.gpkg"
        result, p = qgis.algorithm("convertlayer", INPUT=path, TARGET_SYSTEM=index("rdn2008-utm32"),
                                   OUTPUT=back)
        assert "cat-siena -> rdn2008-utm32" in p.stdout + p.stderr
        again = Layer(back)
        got = np.array([f.GetGeometryRef().GetPoint_2D() for f in again])
        assert np.max(np.abs(got - np.column_stack([e, n]))) <= 1e-9


def synthetic_geoid(path):
    """A GTX model with nodes every 0.1 degree over 41..44 N, 10..14 E: 37 to
    53 m with metres of relief a degree."""
    import struct

    rows, cols = 31, 41
    data = struct.pack(">4d2i", 41.0, 10.0, 0.1, 0.1, rows, cols)
    for r in range(rows):
        for c in range(cols):
            lat, lon = 41.0 + 0.1 * r, 10.0 + 0.1 * c
            data += struct.pack(">f", 45.0 + 4.0 * math.sin(1.7 * lat) * math.cos(1.3 * lon)
                                + 0.8 * (lon - 12.0) - 0.5 * (lat - 42.5))
    path.write_bytes(data)
    return path


@pytest.mark.skipif(not hasattr(griv, "Geoid"), reason="this griv has no geoid models")
@pytest.mark.parametrize("z_in, z_out", [("orthometric", "orthometric"),
                                         ("ellipsoidal", "orthometric"),
                                         ("orthometric", "ellipsoidal")])
def test_convert_layer_with_a_geoid_gives_griv_converts_heights(qgis, tmp_path, z_in, z_out):
    model = synthetic_geoid(tmp_path / "synth.gtx")
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(3003)
    src = tmp_path / "quote.gpkg"
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(src))
    layer = ds.CreateLayer("punti", srs, ogr.wkbPoint25D)
    E, N, _ = griv.convert("roma40", "gb-west", [43.3, 42.6, 41.8, 45.5], [11.3, 10.9, 11.8, 11.0])
    for e, n, h in zip(E, N, [312.5, 1250.25, 48.0, 100.0]):  # the last north of the model
        f = ogr.Feature(layer.GetLayerDefn())
        g = ogr.Geometry(ogr.wkbPoint25D)
        g.AddPoint(float(e), float(n), h)
        f.SetGeometry(g)
        layer.CreateFeature(f)
    ds = None
    cli = tmp_path / "cli.gpkg"
    p_cli = subprocess.run([GRIV_EXE, "convert", "-q", "--to", "rdn2008-utm32", "--geoid", str(model),
                            "--height", z_in, "--z", z_out, str(src), "-o", str(cli)],
                           capture_output=True, text=True)
    assert p_cli.returncode == 1, p_cli.stderr
    out = tmp_path / "qgis.gpkg"
    result, p = qgis.algorithm("convertlayer", INPUT=src, TARGET_SYSTEM=index("rdn2008-utm32"),
                               GEOID=model, SOURCE_Z=["ellipsoidal", "orthometric"].index(z_in),
                               OUTPUT_Z=["ellipsoidal", "orthometric"].index(z_out), OUTPUT=out)
    assert result["results"]["CONVERTED"] == 3 and result["results"]["REJECTED"] == 1
    reason = [line for line in p_cli.stderr.splitlines() if ":4: " in line][0].split(":4: ", 1)[1]
    assert reason.startswith("outside the geoid") and f":4: {reason}" in p.stdout + p.stderr
    assert "geoid synth.gtx" in p.stdout + p.stderr
    expected, got = Layer(cli), Layer(out)
    pe = np.array([f.GetGeometryRef().GetPoint() for f in expected])
    pg = np.array([f.GetGeometryRef().GetPoint() for f in got])
    assert pe.shape == pg.shape == (3, 3)
    assert np.max(np.abs(pe - pg)) <= 1e-9


@pytest.mark.skipif(not hasattr(griv, "Geoid"), reason="this griv has no geoid models")
def test_convert_point_table_with_a_geoid_adds_heights_above_it(qgis, tmp_path):
    model = synthetic_geoid(tmp_path / "synth.gtx")
    csv = tmp_path / "quote.csv"
    csv.write_text("nome,lat,lon,quota\nQ1,43.3,11.3,312.5\nQ2,42.6,10.9,1250.25\n")
    table = tmp_path / "out.csv"
    result, p = qgis.algorithm(
        "convertpointtable", INPUT=csv, SOURCE_SYSTEM=index("wgs84"), CODE_FIELD="nome",
        C1_FIELD="lat", C2_FIELD="lon", H_FIELD="quota",
        TARGET_SYSTEMS=[s.key for s in ALL_SYSTEMS].index("gb-west"), GEOID=model, HEIGHT=1,
        OUTPUT_TABLE=table)
    import csv as csvmod
    import pandas as pd

    got = list(csvmod.DictReader(table.read_text().splitlines()))
    frame = pd.DataFrame({"nome": ["Q1", "Q2"], "lat": [43.3, 42.6], "lon": [11.3, 10.9],
                          "quota": [312.5, 1250.25]})
    want = griv.convert_frame(frame, "wgs84", "gb-west", geoid=str(model), height="orthometric")
    for g, (_, w) in zip(got, want.iterrows()):
        # GIS formats do not tell _H from _h: the height above the geoid is _H_geoid.
        for column, name in (("gb-west_e",) * 2, ("gb-west_n",) * 2, ("gb-west_h",) * 2,
                             ("gb-west_H_geoid", "gb-west_H")):
            assert abs(float(g[column]) - w[name]) < 1e-8, column
    assert abs(float(got[0]["gb-west_H_geoid"]) - 312.5) < 1e-9  # the height read


CANCEL_SCRIPT = r"""
import json, sys
from qgis.core import (QgsApplication, QgsProcessingContext, QgsProcessingFeedback,
                       QgsVectorLayer)
app = QgsApplication([], False)
app.initQgis()
sys.path.insert(0, sys.argv[1])
from griv_processing.convert_layer import ConvertLayer
from griv_processing.common import numeric_systems
keys = [s.key for s in numeric_systems()]
out = {}
for cancel in (False, True):
    alg = ConvertLayer()
    alg.initAlgorithm()
    feedback = QgsProcessingFeedback()
    steps = []
    feedback.progressChanged.connect(steps.append)
    if cancel:
        feedback.cancel()
    context = QgsProcessingContext()
    result = alg.run({"INPUT": sys.argv[2], "SOURCE_SYSTEM": keys.index("cat-siena") + 1,
                      "TARGET_SYSTEM": keys.index("rdn2008-utm32"),
                      "OUTPUT": sys.argv[3] + str(cancel) + ".gpkg"}, context, feedback)[0]
    out[str(cancel)] = {"converted": result["CONVERTED"], "last": steps[-1] if steps else None,
                        "rising": steps == sorted(steps)}
print(json.dumps(out))
"""


def test_convert_layer_reports_progress_and_stops_when_cancelled(qgis, tmp_path):
    # In process, through QGIS's own feedback object: progress rises to 100;
    # a cancelled run converts nothing more.
    src = tmp_path / "siena.gpkg"
    polygon_layer(src)
    script = tmp_path / "cancel.py"
    script.write_text(CANCEL_SCRIPT)
    plugins = qgis.env["QGIS_PLUGINPATH"]
    p = subprocess.run(["/usr/bin/python3", str(script), plugins, str(src), str(tmp_path / "out")],
                       env=qgis.env, capture_output=True, text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    out = json.loads(p.stdout.strip().splitlines()[-1])
    assert out["False"] == {"converted": 12, "last": 100.0, "rising": True}
    assert out["True"]["converted"] == 0


STALE_SCRIPT = r"""
import sys
from qgis.core import QgsApplication, QgsCoordinateReferenceSystem
from qgis.PyQt.QtCore import QCoreApplication
import griv
# The profile qgis_process uses (~/.local/share/QGIS/QGIS3/profiles/default).
QCoreApplication.setOrganizationName("QGIS")
QCoreApplication.setApplicationName("QGIS3")
app = QgsApplication([], False)
app.initQgis()
registry = QgsApplication.coordinateReferenceSystemRegistry()
stale = QgsCoordinateReferenceSystem.fromWkt(griv.wkt("cat-siena"))
print(registry.addUserCrs(stale, sys.argv[1], QgsCoordinateReferenceSystem.FormatWkt))
app.exitQgis()
"""


def test_add_systems_puts_right_a_stale_definition(qgis, tmp_path):
    # A profile of its own whose "GRIV cat-elba" CRS holds another system's
    # definition: the run updates it in place, adds the eleven others, and a
    # second run finds nothing to do.
    home = tmp_path / "home"
    (home / "run").mkdir(parents=True, mode=0o700)
    env = {**qgis.env, "HOME": str(home), "XDG_RUNTIME_DIR": str(home / "run")}
    elba = {s.key: s for s in SYSTEMS}["cat-elba"]
    script = tmp_path / "stale.py"
    script.write_text(STALE_SCRIPT)
    p = subprocess.run(["/usr/bin/python3", str(script), f"GRIV cat-elba: {elba.description}"],
                       env=env, capture_output=True, text=True, timeout=120)
    assert p.returncode == 0 and int(p.stdout.split()[-1]) > 0, p.stderr
    qgis("plugins", "enable", "griv_processing", **env)

    def add():
        p = qgis("--json", "run", "griv:addsystems", "--", **env)
        return json.loads(p.stdout[p.stdout.index("{"):])["results"]

    first = add()
    assert (first["ADDED"], first["UPDATED"]) == (11, 1)
    again = add()
    assert (again["ADDED"], again["UPDATED"]) == (0, 0)
    assert again["CRS"] == first["CRS"]


# A cadastral origin of a user's own (Poggibonsi, on the Genova datum, its
# longitude counted from Genova), as a systems file gives it.
USER_SYSTEMS = """{"systems": [
  {"key": "cat-poggibonsi", "name": "Cassini-Soldner, origine Poggibonsi (utente)",
   "projection": "cassini-soldner", "datum": "bessel-genova",
   "latitude": "43 28 12.500", "longitude": "2 15 30.250", "meridian": "genova"}
]}
"""


@pytest.mark.skipif(not hasattr(griv, "load_systems"), reason="griv reads no systems files")
def test_add_systems_registers_the_user_systems_of_a_systems_file(qgis, tmp_path):
    # A profile of its own: the file given as a parameter adds its system to
    # the twelve; GRIV_SYSTEMS in the environment does the same and finds it
    # there; QGIS's reprojection from it agrees with griv's within 0.2 mm; a
    # faulty file stops the run with griv's "FILE:LINE: reason".
    home = tmp_path / "home"
    (home / "run").mkdir(parents=True, mode=0o700)
    env = {"HOME": str(home), "XDG_RUNTIME_DIR": str(home / "run")}
    qgis("plugins", "enable", "griv_processing", **env)
    systems_file = tmp_path / "sistemi.json"
    systems_file.write_text(USER_SYSTEMS)

    def add(*params, check=True, **more):
        p = qgis("--json", "run", "griv:addsystems", "--", *params, check=check, **env, **more)
        return (json.loads(p.stdout[p.stdout.index("{"):])["results"] if p.returncode == 0
                else None), p

    first, _ = add(f"SYSTEMS_FILE={systems_file}")
    assert (first["ADDED"], first["UPDATED"]) == (13, 0)
    crs = dict(item.split("=") for item in first["CRS"].split(","))
    assert "cat-poggibonsi" in crs and len(crs) == 13
    again, _ = add(GRIV_SYSTEMS=str(systems_file))
    assert (again["ADDED"], again["UPDATED"]) == (0, 0)
    assert dict(item.split("=") for item in again["CRS"].split(",")) == crs
    plain, _ = add()
    assert "cat-poggibonsi" not in plain["CRS"] and (plain["ADDED"], plain["UPDATED"]) == (0, 0)
    # GRIV_SYSTEMS also puts the system in the other algorithms' lists.
    assert "cat-poggibonsi - Cassini-Soldner, origine Poggibonsi" in qgis(
        "help", "griv:convertlayer", GRIV_SYSTEMS=str(systems_file), **env).stdout

    griv.load_systems(str(systems_file))
    try:
        xs, ys = np.meshgrid(np.linspace(-20000, 20000, 5), np.linspace(-20000, 20000, 5))
        X, Y = xs.ravel() + 0.3125, ys.ravel() - 0.6875
        got = reproject(qgis, tmp_path, crs["cat-poggibonsi"], "EPSG:6707", zip(Y, X), **env)
        e, n, _ = griv.convert("cat-poggibonsi", "rdn2008-utm32", X, Y)
    finally:
        empty = tmp_path / "none.json"
        empty.write_text('{"systems": []}')
        griv.load_systems(str(empty))
    worst = float(np.max(np.hypot(got[:, 0] - e, got[:, 1] - n)))
    assert worst <= 2e-4, worst

    bad = tmp_path / "rotto.json"
    bad.write_text(USER_SYSTEMS.replace('"latitude": "43 28 12.500"', '"latitude": "north"'))
    failed, p = add(f"SYSTEMS_FILE={bad}", check=False)
    assert failed is None and f"{bad}:" in p.stdout + p.stderr

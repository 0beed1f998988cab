"""griv.fit on survey-sized data against an independent least-squares fit in
NumPy: 10 to 30 control points over 5, 30 and 100 km, in Gauss-Boaga, UTM and
cadastral targets (coordinates in millions of metres where the system has
them), corrected by a few ppm and arcseconds, with 1-2 cm of noise. The
oracle works on griv's uncorrected positions (griv.convert) and the known
ones; everything else (centroid, design, leave-one-out refits, the tests'
distributions) is its own."""
import json
import math

import numpy as np
import pytest

import griv

if not hasattr(griv, "fit"):
    pytest.skip("griv was built without fits (Eigen)", allow_module_level=True)

try:
    from scipy import stats
except ImportError:  # the quantiles are then checked against a table
    stats = None

ARCSEC = math.pi / 180 / 3600
SIENA_GB = (1687000.0, 4797000.0)  # Gauss-Boaga west, about Siena

# (source, target, where the source points lie: (system, centre), km)
CASES = [
    ("gb-west", "rdn2008-utm32", 5), ("gb-west", "rdn2008-utm32", 30),
    ("gb-west", "rdn2008-utm32", 100),
    ("rdn2008-utm32", "gb-west", 5), ("rdn2008-utm32", "gb-west", 30),
    ("rdn2008-utm32", "gb-west", 100),
    ("gb-west", "cat-siena", 5), ("gb-west", "cat-siena", 30),
]


def plane(target, c1, c2):
    """East, north of a plane system's coordinates (a cadastral system's Y, X)."""
    kind = next(s.kind for s in griv.systems() if s.key == target)
    return (c2, c1) if kind == "cadastral" else (c1, c2)


def unplane(target, e, n):
    kind = next(s.kind for s in griv.systems() if s.key == target)
    return (n, e) if kind == "cadastral" else (e, n)


def survey(source, target, km, count, noise, seed, blunder=None):
    """Source points in a disc of `km` across about Siena, and their target
    positions: griv's conversion moved by 6 ppm, 4" and some decimetres, and noise."""
    rng = np.random.default_rng(seed)
    r = km * 500 * np.sqrt(rng.random(count))
    a = 2 * np.pi * rng.random(count)
    e, n = SIENA_GB[0] + r * np.cos(a), SIENA_GB[1] + r * np.sin(a)
    h = 150 + 400 * rng.random(count)
    if source != "gb-west":
        e, n, h = griv.convert("gb-west", source, e, n, h)
    raw = griv.convert(source, target, e, n, h)
    re, rn = plane(target, raw[0], raw[1])
    ce, cn = re.mean(), rn.mean()
    th, m = 4 * ARCSEC, 1 + 6e-6
    ke = ce + 0.42 + m * (np.cos(th) * (re - ce) - np.sin(th) * (rn - cn)) + rng.normal(0, noise, count)
    kn = cn - 0.27 + m * (np.sin(th) * (re - ce) + np.cos(th) * (rn - cn)) + rng.normal(0, noise, count)
    kh = raw[2] + 0.12 + 3e-6 * (re - ce) + rng.normal(0, noise, count)
    if blunder is not None:
        ke[blunder] += 0.12
    codes = [f"C{i + 1:02d}" for i in range(count)]
    k1, k2 = unplane(target, ke, kn)
    src = [(c, e[i], n[i], h[i]) for i, c in enumerate(codes)]
    dst = [(c, k1[i], k2[i], kh[i]) for i, c in enumerate(codes)]
    return src, dst, (re, rn, raw[2]), (ke, kn, kh)


def design(model, u, v):
    """The design of a linear model on centred positions, rows E then N of each point."""
    n = len(u)
    if model == "similarity":
        A = np.zeros((2 * n, 4))
        A[0::2, 0] = 1
        A[1::2, 1] = 1
        A[0::2, 2], A[0::2, 3] = u, -v
        A[1::2, 2], A[1::2, 3] = v, u
    else:
        A = np.zeros((2 * n, 6))
        A[0::2, 0] = 1
        A[1::2, 1] = 1
        A[0::2, 2], A[0::2, 3] = u, v
        A[1::2, 4], A[1::2, 5] = u, v
    return A


def oracle(model, raw, known, sigma):
    """NumPy's least squares of the displacements known - raw about the raw centroid."""
    re, rn = raw[0], raw[1]
    u, v = re - re.mean(), rn - rn.mean()
    d = np.empty(2 * len(u))
    d[0::2], d[1::2] = known[0] - re, known[1] - rn
    A = design(model, u, v)
    p, *_ = np.linalg.lstsq(A, d, rcond=None)
    res = d - A @ p
    r = len(d) - A.shape[1]
    s0 = math.sqrt(res @ res / r)
    Q = np.linalg.inv(A.T @ A)
    H = A @ Q @ A.T
    w = res / (sigma * np.sqrt(1 - np.diag(H)))
    out = {"p": p, "Q": Q, "sigma0": s0, "r": r, "w": w, "A": A, "d": d}
    if model == "similarity":
        one = 1 + p[2]
        m = math.hypot(one, p[3])
        out["rotation"] = math.atan2(p[3], one) / ARCSEC
        out["scale"] = (m - 1) * 1e6
        G = np.array([[-p[3] / m**2, one / m**2], [one / m, p[3] / m]])
        Qr = G @ Q[2:, 2:] @ G.T
        out["rotation_sd"] = s0 * math.sqrt(Qr[0, 0]) / ARCSEC
        out["scale_sd"] = s0 * math.sqrt(Qr[1, 1]) * 1e6
    # Leave-one-out: a refit without each point, the same centroid.
    loo = []
    for i in range(len(u)):
        keep = np.ones(len(d), bool)
        keep[2 * i:2 * i + 2] = False
        q, *_ = np.linalg.lstsq(A[keep], d[keep], rcond=None)
        loo.append(d[2 * i:2 * i + 2] - A[2 * i:2 * i + 2] @ q)
    out["loo"] = np.array(loo)
    return out


def rel(a, b, floor):
    return abs(a - b) <= 1e-9 * abs(b) + floor


# The displacements known - raw are differences of coordinates of 1e5..5e6 m,
# each rounded within 1e-9 m: a residual (and w = v / (sigma sqrt q)) agrees
# to 1e-9 relative or to that rounding.
ROUNDING = 1e-9


@pytest.mark.parametrize("source, target, km", CASES)
@pytest.mark.parametrize("model", ["similarity", "affine"])
def test_linear_fits_agree_with_numpy_least_squares(source, target, km, model):
    count = {5: 10, 30: 20, 100: 30}[km]
    src, dst, raw, known = survey(source, target, km, count, 0.015, seed=km * 7 + len(target))
    f = griv.fit(source, target, src, dst, model=model, vertical="plane", sigma=0.015,
                 vertical_sigma=0.015)
    o = oracle(model, raw, known, 0.015)
    assert f.iterations == 0
    assert f.redundancy == o["r"]
    assert rel(f.sigma0, o["sigma0"], 0)
    P = f.parameters
    assert rel(P["tE"].value, o["p"][0], 1e-12) and rel(P["tN"].value, o["p"][1], 1e-12)
    assert rel(P["tE"].sd, o["sigma0"] * math.sqrt(o["Q"][0, 0]), 0)
    if model == "similarity":
        assert rel(P["rotation"].value, o["rotation"], 0)
        assert rel(P["scale"].value, o["scale"], 0)
        assert rel(P["rotation"].sd, o["rotation_sd"], 0)
        assert rel(P["scale"].sd, o["scale_sd"], 0)
        # The planted correction, within the noise: 4", 6 ppm.
        assert abs(P["rotation"].value - 4) < 5 * P["rotation"].sd
        assert abs(P["scale"].value - 6) < 5 * P["scale"].sd
    else:
        # a11 = 1 + p2 etc. (1 added to the diagonal); 1e-9 relative of the
        # departure from 1 and of the sd, where rounding of 1 + x allows.
        L = {"a11": 1 + o["p"][2], "a12": o["p"][3], "a21": o["p"][4], "a22": 1 + o["p"][5]}
        for k, want in L.items():
            assert rel(P[k].value, want, 2e-16)
        for j, k in enumerate(["a11", "a12", "a21", "a22"]):
            assert rel(P[k].sd, o["sigma0"] * math.sqrt(o["Q"][2 + j, 2 + j]), 0)
    # Global test: r sigma0^2 / sigma^2 against chi-square's 95 %.
    T = o["r"] * o["sigma0"] ** 2 / 0.015**2
    g = f.global_test
    assert g["apriori_given"] and g["made"]
    assert rel(g["statistic"], T, 0)
    if stats is not None:
        assert rel(g["critical"], stats.chi2.ppf(0.95, o["r"]), 0)
        assert g["passed"] == (T <= stats.chi2.ppf(0.95, o["r"]))
    # w-tests and leave-one-out, point by point.
    for i, res in enumerate(f.residuals):
        assert rel(res.w[0], o["w"][2 * i], ROUNDING / 0.015)
        assert rel(res.w[1], o["w"][2 * i + 1], ROUNDING / 0.015)
        assert abs(res.loo_de - o["loo"][i][0]) < 1e-9
        assert abs(res.loo_dn - o["loo"][i][1]) < 1e-9
        # Residuals from the applied correction: coordinates in millions of
        # metres round at 1e-9 m.
        assert abs(res.de - o["d"][2 * i] + (o["A"] @ o["p"])[2 * i]) < 1e-8
    # The vertical plane: dH + slopes, its own adjustment.
    u, v = raw[0] - raw[0].mean(), raw[1] - raw[1].mean()
    Av = np.column_stack([np.ones(count), u, v])
    dv = known[2] - raw[2]
    pv, *_ = np.linalg.lstsq(Av, dv, rcond=None)
    rv = dv - Av @ pv
    assert rel(f.parameters["dH"].value, pv[0], 1e-12)
    assert rel(f.parameters["slopeE"].value, pv[1] * 1e6, 1e-9)
    assert rel(f.vertical_sigma0, math.sqrt(rv @ rv / (count - 3)), 0)
    Hv = Av @ np.linalg.inv(Av.T @ Av) @ Av.T
    for i, res in enumerate(f.residuals):
        assert rel(res.w[2], rv[i] / (0.015 * math.sqrt(1 - Hv[i, i])), ROUNDING / 0.015)
        assert abs(res.loo_dh - rv[i] / (1 - Hv[i, i])) < 1e-9
    # Correlations: symmetric, unit diagonal, the oracle's.
    C = np.array(f.correlations)
    assert np.allclose(np.diag(C), 1) and np.allclose(C, C.T)
    if model == "affine":
        Q = o["Q"]
        assert abs(C[0, 2] - Q[0, 2] / math.sqrt(Q[0, 0] * Q[2, 2])) < 1e-9


def gauss_newton_rigid(raw, known):
    """The rigid motion by NumPy Gauss-Newton from the similarity's rotation."""
    re, rn = raw[0], raw[1]
    u, v = re - re.mean(), rn - rn.mean()
    d = np.empty(2 * len(u))
    d[0::2], d[1::2] = known[0] - re, known[1] - rn
    s, *_ = np.linalg.lstsq(design("similarity", u, v), d, rcond=None)
    p = np.array([s[0], s[1], math.atan2(s[3], 1 + s[2])])

    def model(p, skip=None):
        c, sn = math.cos(p[2]), math.sin(p[2])
        pred = np.empty_like(d)
        pred[0::2] = p[0] + (c - 1) * u - sn * v
        pred[1::2] = p[1] + sn * u + (c - 1) * v
        J = np.zeros((len(d), 3))
        J[0::2, 0] = 1
        J[1::2, 1] = 1
        J[0::2, 2] = -sn * u - c * v
        J[1::2, 2] = c * u - sn * v
        if skip is not None:
            J[2 * skip:2 * skip + 2] = 0
        return pred, J

    def solve(p, skip=None):
        for _ in range(30):
            pred, J = model(p, skip)
            r = d - pred
            if skip is not None:
                r[2 * skip:2 * skip + 2] = 0
            step, *_ = np.linalg.lstsq(J, r, rcond=None)
            p = p + step
            if np.all(np.abs(step[:2]) < 1e-13) and abs(step[2]) < 1e-18:
                break
        return p

    p = solve(p)
    pred, J = model(p)
    res = d - pred
    loo = []
    for i in range(len(u)):
        q = solve(p, i)
        loo.append(d[2 * i:2 * i + 2] - model(q)[0][2 * i:2 * i + 2])
    return p, res, J, np.array(loo)


@pytest.mark.parametrize("source, target, km", CASES[:6])
def test_rigid_converges_and_agrees_with_numpy_gauss_newton(source, target, km):
    src, dst, raw, known = survey(source, target, km, 20, 0.01, seed=km)
    f = griv.fit(source, target, src, dst, model="rigid", sigma=0.01)
    p, res, J, loo = gauss_newton_rigid(raw, known)
    assert 1 <= f.iterations <= 5
    s0 = math.sqrt(res @ res / (len(res) - 3))
    assert rel(f.sigma0, s0, 0)
    assert rel(f.parameters["rotation"].value, p[2] / ARCSEC, 0)
    assert rel(f.parameters["tE"].value, p[0], 1e-12)
    Q = np.linalg.inv(J.T @ J)
    assert rel(f.parameters["rotation"].sd, s0 * math.sqrt(Q[2, 2]) / ARCSEC, 0)
    H = J @ Q @ J.T
    for i, r in enumerate(f.residuals):
        assert rel(r.w[0], res[2 * i] / (0.01 * math.sqrt(1 - H[2 * i, 2 * i])), ROUNDING / 0.01)
        assert abs(r.loo_de - loo[i][0]) < 1e-9 and abs(r.loo_dn - loo[i][1]) < 1e-9


@pytest.mark.parametrize("km", [5, 30, 100])
def test_helmert7_converges_over_every_survey_size(km):
    """Gauss-Boaga points to RDN2008 geographic: the seven parameters close,
    their leave-one-out refits too, with the noise's sigma0."""
    src, dst, raw, known = survey("gb-west", "rdn2008-utm32", km, 20, 0.01, seed=3 * km)
    lat, lon, h = griv.convert("rdn2008-utm32", "rdn2008", np.array([d[1] for d in dst]),
                               np.array([d[2] for d in dst]), np.array([d[3] for d in dst]))
    geo = [(d[0], lat[i], lon[i], h[i]) for i, d in enumerate(dst)]
    f = griv.fit("gb-west", "rdn2008", src, geo, model="helmert7")
    assert 1 <= f.iterations <= 10
    assert 0.004 < f.sigma0 < 0.03
    assert all(math.isfinite(r.loo_de) and math.isfinite(r.loo_dh) for r in f.residuals)
    assert f.global_test["passed"]


def test_data_snooping_finds_the_blunder_and_check_points_stay_out():
    src, dst, raw, known = survey("gb-west", "rdn2008-utm32", 30, 20, 0.01, seed=11, blunder=6)
    f = griv.fit("gb-west", "rdn2008-utm32", src, dst, model="similarity", sigma=0.01)
    if stats is not None:
        assert rel(f.w_critical, stats.norm.ppf(1 - 0.001 / 2), 0)
    assert abs(f.w_critical - 3.2905267314919) < 1e-9
    outliers = [r.code for r in f.residuals if r.outlier]
    assert outliers == ["C07"]
    assert abs(f.residuals[6].w[0]) > f.w_critical
    assert not f.global_test["passed"]  # 12 cm among 1 cm
    # Left out: the fit of the others, the blunder a check point against it.
    g = griv.fit("gb-west", "rdn2008-utm32", src, dst, model="similarity", sigma=0.01,
                 exclude=["C07"])
    others = [d for d in dst if d[0] != "C07"]
    h = griv.fit("gb-west", "rdn2008-utm32", [s for s in src if s[0] != "C07"], others,
                 model="similarity", sigma=0.01)
    assert g.redundancy == h.redundancy == 2 * 19 - 4
    assert rel(g.sigma0, h.sigma0, 0) and g.global_test["passed"]
    c = g.residuals[6]
    assert c.check and not c.outlier and math.isnan(c.w[0])
    assert abs(c.de - 0.12) < 0.05 and c.loo_de == c.de
    with pytest.raises(ValueError, match="no control point C99 to leave out"):
        griv.fit("gb-west", "rdn2008-utm32", src, dst, exclude=["C99"])
    doc = json.loads(g.to_json())
    assert doc["points"][6]["check"] is True and doc["w_test"]["critical"] == g.w_critical


def test_the_tests_quantiles_are_scipys():
    """The global test's chi-square 95 % over redundancies 2..56 and the w-test's
    normal quantile over significances 0.1..1e-6: scipy's (a table of scipy
    1.10's values where scipy is missing)."""
    table = {2: 5.991464547107979, 16: 26.29622760486423, 36: 50.99846016571065,
             56: 74.46832415930936}
    src, dst, *_ = survey("gb-west", "rdn2008-utm32", 30, 30, 0.01, seed=1)
    for n in range(3, 31):
        f = griv.fit("gb-west", "rdn2008-utm32", src[:n], dst[:n], model="similarity")
        assert f.redundancy == 2 * n - 4
        want = stats.chi2.ppf(0.95, f.redundancy) if stats else table.get(f.redundancy)
        if want is not None:
            assert rel(f.global_test["critical"], want, 0), f.redundancy
    wants = {0.05: 1.959963984540054, 0.001: 3.2905267314918945}
    for alpha in (0.1, 0.05, 0.01, 0.001, 1e-4, 1e-6):
        f = griv.fit("gb-west", "rdn2008-utm32", src, dst, model="similarity", alpha=alpha)
        want = stats.norm.ppf(1 - alpha / 2) if stats else wants.get(alpha)
        if want is not None:
            assert rel(f.w_critical, want, 0), alpha


def test_a_vertical_model_never_takes_a_missing_height_as_zero():
    """Points of two coordinates under vertical="offset": refused, naming them;
    their heights taken as 0 would give a dH of hundreds of metres instead."""
    src, dst, *_ = survey("gb-west", "rdn2008-utm32", 5, 10, 0.01, seed=5)
    flat_src = [(c, e, n) for c, e, n, _ in src]
    flat_dst = [(c, e, n) for c, e, n, _ in dst]
    for s, d in ((flat_src, dst), (src, flat_dst), (flat_src, flat_dst)):
        with pytest.raises(ValueError, match="needs heights in both lists; none for C01"):
            griv.fit("gb-west", "rdn2008-utm32", s, d, model="similarity", vertical="offset")
    # One point without: named alone; the others carry heights.
    mixed = [dst[0][:3]] + dst[1:]
    with pytest.raises(ValueError, match=r"none for C01$"):
        griv.fit("gb-west", "rdn2008-utm32", src, mixed, model="similarity", vertical="offset")
    f = griv.fit("gb-west", "rdn2008-utm32", src, dst, model="similarity", vertical="offset")
    assert abs(f.parameters["dH"].value - 0.12) < 0.02


def test_texts_are_the_same_under_an_italian_numeric_locale():
    """Python's locale.setlocale(LC_ALL, "it_IT.UTF-8") makes C's printf write
    decimal commas: the fit's JSON and pipeline, PROJ strings and WKT keep
    their points."""
    import locale
    src, dst, *_ = survey("gb-west", "rdn2008-utm32", 5, 10, 0.01, seed=2)
    f = griv.fit("gb-west", "rdn2008-utm32", src, dst, model="similarity", vertical="offset",
                 sigma=0.01)
    before = (f.to_json(), f.proj_pipeline, griv.proj_string("gb-west"))
    wkt = griv.wkt("gb-west") if hasattr(griv, "wkt") else None
    saved = locale.setlocale(locale.LC_ALL)
    try:
        try:
            locale.setlocale(locale.LC_ALL, "it_IT.UTF-8")
        except locale.Error:
            pytest.skip("no it_IT.UTF-8 locale (Debian: localedef -i it_IT -f UTF-8 it_IT.UTF-8)")
        assert locale.format_string("%.1f", 1.5) == "1,5"  # the locale is in force
        g = griv.fit("gb-west", "rdn2008-utm32", src, dst, model="similarity", vertical="offset",
                     sigma=0.01)
        doc = json.loads(g.to_json())
        assert doc["sigma0"] == f.sigma0
        assert (g.to_json(), g.proj_pipeline, griv.proj_string("gb-west")) == before
        assert "+lon_0=9 " in griv.proj_string("gb-west")
        if wkt is not None:
            assert griv.wkt("gb-west") == wkt
    finally:
        locale.setlocale(locale.LC_ALL, saved)


def geocentric(lat, lon, h, a=6378137.0, rf=298.257222101):
    """GRS80 geocentric X, Y, Z (m) of RDN2008 latitude, longitude (degrees), height."""
    e2 = (2 - 1 / rf) / rf
    p, l = np.radians(lat), np.radians(lon)
    N = a / np.sqrt(1 - e2 * np.sin(p) ** 2)
    return np.stack([(N + h) * np.cos(p) * np.cos(l), (N + h) * np.cos(p) * np.sin(l),
                     (N * (1 - e2) + h) * np.sin(p)], axis=1)


@pytest.mark.parametrize("km", [5, 30, 100])
def test_helmert7_agrees_with_numpy_gauss_newton(km):
    """The seven parameters (coordinate frame, about the centroid) by NumPy's own
    Gauss-Newton on geocentric coordinates of its own: parameters, sd, sigma0 and
    w within 1e-9 relative or the rounding of geocentric coordinates (1e-9 to
    1e-8 m)."""
    src, dst, *_ = survey("gb-west", "rdn2008-utm32", km, 20, 0.01, seed=5 * km)
    lat, lon, h = griv.convert("rdn2008-utm32", "rdn2008", np.array([d[1] for d in dst]),
                               np.array([d[2] for d in dst]), np.array([d[3] for d in dst]))
    geo = [(d[0], lat[i], lon[i], h[i]) for i, d in enumerate(dst)]
    f = griv.fit("gb-west", "rdn2008", src, geo, model="helmert7", sigma=0.01)
    rlat, rlon, rh = griv.convert("gb-west", "rdn2008", np.array([s[1] for s in src]),
                                  np.array([s[2] for s in src]), np.array([s[3] for s in src]))
    raw, known = geocentric(rlat, rlon, rh), geocentric(lat, lon, h)
    P = raw.mean(axis=0)
    u, d = raw - P, (known - P) - (raw - P)
    d = d.reshape(-1)

    def model(p):
        rx, ry, rz, s = p[3:]
        x, y, z = u[:, 0], u[:, 1], u[:, 2]
        ex, ey, ez = rz * y - ry * z, -rz * x + rx * z, ry * x - rx * y
        q = np.stack([x + ex, y + ey, z + ez], axis=1)
        pred = (p[:3] + s * q + np.stack([ex, ey, ez], axis=1)).reshape(-1)
        k = 1 + s
        J = np.zeros((len(d), 7))
        J[0::3, 0] = J[1::3, 1] = J[2::3, 2] = 1
        J[1::3, 3], J[2::3, 3] = k * z, -k * y
        J[0::3, 4], J[2::3, 4] = -k * z, k * x
        J[0::3, 5], J[1::3, 5] = k * y, -k * x
        J[:, 6] = q.reshape(-1)
        return pred, J

    p = np.zeros(7)
    for _ in range(20):
        pred, J = model(p)
        step, *_ = np.linalg.lstsq(J, d - pred, rcond=None)
        p += step
    pred, J = model(p)
    v = d - pred
    r = len(d) - 7
    s0 = math.sqrt(v @ v / r)
    Q = np.linalg.inv(J.T @ J)
    assert f.redundancy == r
    assert rel(f.sigma0, s0, ROUNDING)
    units = [1, 1, 1, ARCSEC, ARCSEC, ARCSEC, 1e-6]
    for j, name in enumerate(["tX", "tY", "tZ", "rX", "rY", "rZ", "scale"]):
        sd = s0 * math.sqrt(Q[j, j]) / units[j]
        # The rounding of coordinates of 6e6 m, over the points' spread.
        floor = ROUNDING / (1 if j < 3 else km * 500) / (units[j] if j >= 3 else 1)
        assert rel(f.parameters[name].value, p[j] / units[j], floor), name
        assert rel(f.parameters[name].sd, sd, 1e-6 * sd), name
    H = J @ Q @ J.T
    w = v / (0.01 * np.sqrt(1 - np.diag(H)))
    for i, res in enumerate(f.residuals):
        # Geocentric coordinates of 6.4e6 m from two formulas differ by a few
        # of their ulps (1e-9 m each): 1e-8 m of a residual.
        assert np.allclose(res.w, w[3 * i:3 * i + 3], rtol=1e-9, atol=1e-8 / 0.01)

"""griv.Correction: a fit file read back applies the fit exactly as the Fit
that wrote it (griv convert --fit's reader)."""
import json

import numpy as np
import pytest

import griv

pytestmark = pytest.mark.skipif(not hasattr(griv, "Correction"), reason="griv built without Eigen")


def survey():
    rng = np.random.default_rng(3)
    X, Y = rng.uniform(-6000, 6000, 7), rng.uniform(-6000, 6000, 7)
    h = rng.uniform(250, 500, 7)
    e, n, H = griv.convert("cat-siena", "rdn2008-utm32", X, Y, h)
    e, n, H = e + 0.8 + rng.normal(0, 0.02, 7), n - 1.1 + rng.normal(0, 0.02, 7), H + 0.3
    src = [(f"P{k}", X[k], Y[k], h[k]) for k in range(7)]
    dst = [(f"P{k}", e[k], n[k], H[k]) for k in range(7)]
    return src, dst


@pytest.mark.parametrize("model, vertical", [("rigid", "offset"), ("similarity", "none"),
                                             ("affine", "plane")])
def test_a_fit_file_read_back_corrects_as_the_fit(model, vertical):
    src, dst = survey()
    fit = griv.fit("cat-siena", "rdn2008-utm32", src, dst, model, vertical)
    c = griv.Correction.from_json(fit.to_json())
    assert (c.source, c.target, c.model, c.vertical) == ("cat-siena", "rdn2008-utm32", model, vertical)
    assert c.proj_pipeline == fit.proj_pipeline
    X = np.linspace(-9000, 9000, 13)
    Y = np.linspace(7000, -7000, 13)
    h = np.full(13, 320.0)
    want = fit.apply(X, Y, h)
    got = c.correct(*griv.convert("cat-siena", "rdn2008-utm32", X, Y, h))
    for w, g in zip(want, got):
        np.testing.assert_array_equal(g, w)
    # A point without height keeps none.
    assert np.isnan(c.correct(688000.0, 4797000.0)[2])


def test_a_damaged_fit_file_is_a_value_error():
    src, dst = survey()
    text = json.loads(griv.fit("cat-siena", "rdn2008-utm32", src, dst).to_json())
    del text["to"]
    with pytest.raises(ValueError, match="to"):
        griv.Correction.from_json(json.dumps(text))
    with pytest.raises(ValueError):
        griv.Correction.from_json("{")


def test_a_fit_takes_frames_read_through_the_intake():
    pd = pytest.importorskip("pandas")
    src, dst = survey()
    # The numbers as the sheet holds them (micrometres).
    src = [(c, float(f"{x:.6f}"), float(f"{y:.6f}"), float(f"{h:.6f}")) for c, x, y, h in src]
    want = griv.fit("cat-siena", "rdn2008-utm32", src, dst, model="similarity", vertical="offset")
    # The cadastral list as a surveyor's sheet: Y before X under their own
    # names, text with decimal commas, the code last; the GNSS list numbers
    # indexed by code, its columns in griv convert's own output names.
    sheet = pd.DataFrame({"Y": [f"{p[2]:.6f}".replace(".", ",") for p in src],
                          "X": [f"{p[1]:.6f}".replace(".", ",") for p in src],
                          "quota": [f"{p[3]:.6f}".replace(".", ",") for p in src],
                          "punto": [p[0] for p in src]})
    gnss = pd.DataFrame({"rdn2008-utm32_e": [p[1] for p in dst],
                         "rdn2008-utm32_n": [p[2] for p in dst],
                         "rdn2008-utm32_h": [p[3] for p in dst]},
                        index=[p[0] for p in dst])
    got = griv.fit("cat-siena", "rdn2008-utm32", sheet, gnss, model="similarity",
                   vertical="offset")
    assert got.parameters.keys() == want.parameters.keys()
    for name, b in want.parameters.items():
        assert got.parameters[name].value == pytest.approx(b.value, rel=1e-9, abs=1e-9), name
    assert got.sigma0 == pytest.approx(want.sigma0, rel=1e-6)
    # A row that does not read is named by its index and column.
    bad = sheet.copy()
    bad.loc[3, "X"] = "8420,5 m"
    with pytest.raises(griv.FieldError) as e:
        griv.fit("cat-siena", "rdn2008-utm32", bad, gnss)
    assert e.value.index == 3 and e.value.field == "X" and "not a number" in e.value.reason

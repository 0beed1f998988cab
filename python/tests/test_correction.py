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

"""The library's errors reach Python by their type: each failure raises its
class (all ValueErrors) with the point's position, the field and the reason
alone, whatever the words of the message."""
import math

import numpy as np
import pytest

import griv


def test_each_failure_raises_its_class_with_its_place(tmp_path):
    damaged = tmp_path / "damaged.isg"
    damaged.write_text("begin_of_head ====\nlat min : 41\nend_of_head ====\n1 2 3\n")
    cases = [
        # (call, class, position, field)
        (lambda: griv.convert("wgs84", "gb-west", [43.0, 95.0], [11.0, 11.0]),
         griv.FieldError, 1, 1),
        (lambda: griv.convert("gb-west", "wgs84", [1680000.0, math.inf], [4800000.0, 4800000.0]),
         griv.FieldError, 1, None),
        (lambda: griv.convert("wgs84", "gb-west", 95.0, 11.0), griv.FieldError, None, 1),
        (lambda: griv.from_mgrs(["32TPP1234567890", "32T"], "wgs84"), griv.FieldError, 1, 1),
        (lambda: griv.Geoid(str(tmp_path / "none.gtx")), griv.FileFailureError, None, None),
        (lambda: griv.Geoid(str(damaged)), griv.FileFailureError, None, None),
        (lambda: griv.DatumGrid(str(tmp_path / "none.gsb")), griv.FileFailureError, None, None),
        (lambda: griv.Correction.from_json("{"), griv.FileFailureError, None, None),
    ]
    for call, cls, position, field in cases:
        with pytest.raises(cls) as e:
            call()
        assert isinstance(e.value, griv.GrivError) and isinstance(e.value, ValueError)
        assert e.value.position == position, e.value
        assert e.value.field == field, e.value
        assert e.value.reason and not e.value.reason.startswith("griv:")
        assert e.value.reason in str(e.value)
    # Only the point outside a class of its own: not every FieldError is one.
    assert not issubclass(griv.FieldError, griv.OutsideAreaError)
    assert issubclass(griv.OutsideAreaError, griv.FieldError)
    with pytest.raises(griv.UnknownSystemError) as e:
        griv.convert("gauss-boga", "wgs84", 1.0, 2.0)
    assert e.value.name == "gauss-boga"


def test_outside_a_model_is_outside_area_at_its_point(tmp_path):
    # A 1-degree model over 41..43 N, 11..13 E (ESRI ASCII).
    model = tmp_path / "m.asc"
    model.write_text("ncols 3\nnrows 3\nxllcorner 10.5\nyllcorner 40.5\ncellsize 1\n"
                     "NODATA_value -9999\n45 46 47\n44 45 46\n43 44 45\n")
    g = griv.Geoid(str(model), "wgs84")
    with pytest.raises(griv.OutsideAreaError) as e:
        g.undulation([42.0, 45.0], [12.0, 12.0])
    assert e.value.position == 1 and "outside the geoid" in e.value.reason
    values = g.undulation([42.0, 45.0], [12.0, 12.0], errors="nan")
    assert np.isfinite(values[0]) and np.isnan(values[1])


def test_a_frame_names_the_row_and_column_of_its_typed_error():
    pd = pytest.importorskip("pandas")
    df = pd.DataFrame({"code": ["A", "B"], "lat": [43.0, 95.0], "lon": [11.0, 11.0]},
                      index=["p", "q"])
    with pytest.raises(griv.FieldError) as e:
        griv.convert_frame(df, "wgs84", "gb-west")
    assert e.value.index == "q" and e.value.position == 1 and e.value.field == "lat"
    assert "row 'q' (position 1)" in str(e.value)
    # A text field: the reason with its column, the message with its row.
    text = pd.DataFrame({"code": ["A", "B"], "lat": ["43.1", "abc"], "lon": ["11", "11"]})
    with pytest.raises(griv.FieldError) as e:
        griv.convert_frame(text, "wgs84", "gb-west")
    assert (e.value.index, e.value.field) == (1, "lat")
    assert e.value.reason == "column 'lat': latitude: not a number"
    assert str(e.value) == "row 1 (position 1): " + e.value.reason

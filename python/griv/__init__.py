"""Survey points between the reference systems of central Italy.

The conversions themselves are compiled (griv._griv, on the C++ library);
convert_frame (pandas) and griv.dask.convert_frame (Dask) are written in
Python over them and need pandas, and Dask, only when called.
"""
from . import _griv
from ._frames import (
    FieldError,
    FileFailureError,
    GrivError,
    NotConvergentError,
    OutsideAreaError,
    UnknownSystemError,
    convert_frame,
)
from ._griv import (
    System,
    __version__,
    convert,
    convert_all,
    from_mgrs,
    in_area,
    proj_string,
    systems,
    to_mgrs,
    wkt,
)

__doc__ = _griv.__doc__ + """

pandas: convert_frame(df, from_, to, columns) adds the converted columns
(<key>_<suffix>, as griv convert writes them) to a DataFrame, index kept.
Dask: griv.dask.convert_frame does the same over a Dask DataFrame, partition
by partition, on whatever scheduler or cluster is active."""

__all__ = [
    "FieldError",
    "FileFailureError",
    "GrivError",
    "NotConvergentError",
    "OutsideAreaError",
    "System",
    "UnknownSystemError",
    "convert",
    "convert_all",
    "convert_frame",
    "from_mgrs",
    "in_area",
    "proj_string",
    "systems",
    "to_mgrs",
    "wkt",
]

# NTv2 grids and geoid models (built with PROJ) and fits (built with Eigen), when present.
for _name in ("Correction", "DatumGrid", "Geoid", "Fit", "FitParameter", "Residual", "fit"):
    if hasattr(_griv, _name):
        globals()[_name] = getattr(_griv, _name)
        __all__.append(_name)
del _name

if hasattr(_griv, "fit"):
    from ._frames import control_points as _control_points

    def fit(source, target, source_points, target_points, model="similarity", vertical="none",
            tolerance=None, sigma=None, vertical_sigma=None, alpha=0.001, exclude=(), *,
            columns=None, axes=None):
        return _griv.fit(source, target, _control_points(source_points, source, columns, axes),
                         _control_points(target_points, target, columns, axes), model=model,
                         vertical=vertical, tolerance=tolerance, sigma=sigma,
                         vertical_sigma=vertical_sigma, alpha=alpha, exclude=list(exclude))

    fit.__doc__ = _griv.fit.__doc__ + """

Either list may also be a pandas DataFrame, read through griv convert's intake
as convert_frame reads one: its columns by their names (or `columns`, as in
convert_frame; `axes` for a cadastral x/y pair), its text fields by the same
rules (decimal commas, DMS), the code column (else the index) as the codes; a
row that does not read raises griv.FieldError."""


def __getattr__(name):
    # griv.dask is loaded when first used: importing griv needs no Dask.
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'griv' has no attribute {name!r}")

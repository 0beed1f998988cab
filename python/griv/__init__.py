"""Survey points between the reference systems of central Italy.

The conversions themselves are compiled (griv._griv, on the C++ library);
convert_frame (pandas) and griv.dask.convert_frame (Dask) are written in
Python over them and need pandas, and Dask, only when called.
"""
from . import _griv
from ._frames import FieldError, UnknownSystemError, convert_frame
from ._griv import (
    System,
    __version__,
    convert,
    convert_all,
    from_mgrs,
    in_area,
    load_systems,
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
    "System",
    "UnknownSystemError",
    "convert",
    "convert_all",
    "convert_frame",
    "from_mgrs",
    "in_area",
    "load_systems",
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


def __getattr__(name):
    # griv.dask is loaded when first used: importing griv needs no Dask.
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'griv' has no attribute {name!r}")

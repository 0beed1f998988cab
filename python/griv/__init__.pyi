"""Survey points between the reference systems of central Italy (type stubs)."""
from typing import Iterable, Literal, NamedTuple, Optional, Union, overload

import numpy as np
import numpy.typing as npt
import pandas as pd

__version__: str

_Errors = Literal["raise", "nan"]
_Profile = Literal["exact", "classic"]
_MgrsDatum = Literal["wgs84", "ed50"]
_ArrayLike = npt.ArrayLike
_FloatArray = npt.NDArray[np.float64]
_StrArray = npt.NDArray[np.str_]

class System(NamedTuple):
    """A reference system of the catalogue."""

    key: str
    """Stable lower-case key, e.g. "utm33-wgs84"."""
    epsg: Optional[int]
    """EPSG code, None when EPSG has none."""
    letter: Optional[str]
    """The dialogue's menu letter, None when there is none."""
    kind: Literal["geographic", "grid", "cadastral", "mgrs"]
    datum: str
    """Key of its datum: "roma40", "ed50", "wgs84", "bessel-genova", "bessel-roma", "bessel-castanea", "rdn2008", "etrs89"."""
    description: str
    columns: tuple[str, ...]
    """The names of its convert_all columns, e.g. ("utm33-wgs84_e", "utm33-wgs84_n", "utm33-wgs84_h", "utm33-wgs84_conv", "utm33-wgs84_k")."""
    epsg_alias: Optional[int]
    """A second EPSG code of the same system (axes E, N), None when there is none."""
    area: tuple[float, float, float, float]
    """Area of use: south, west, north, east in degrees, longitudes from Greenwich."""

def systems() -> list[System]:
    """The catalogue in its fixed order, one System record per reference system."""

@overload
def convert(source: str, target: str, c1: float, c2: float, h: float = 0.0,
            errors: _Errors = "raise", *, profile: _Profile = "exact", threads: Optional[int] = None) -> tuple[float, float, float]: ...
@overload
def convert(source: str, target: str, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = 0.0,
            errors: _Errors = "raise", *, profile: _Profile = "exact", threads: Optional[int] = None) -> tuple[_FloatArray, _FloatArray, _FloatArray]: ...
def convert(source: str, target: str, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = 0.0,
            errors: _Errors = "raise", *, profile: _Profile = "exact", threads: Optional[int] = None) -> Union[tuple[float, float, float], tuple[_FloatArray, _FloatArray, _FloatArray]]:
    """Points from system `source` to system `target` (key, "EPSG:nnnn" or menu
    letter; not MGRS). c1, c2, h in the source's order and units (geographic:
    latitude, longitude in decimal degrees, height in m; grid: easting, northing;
    cadastral: X, Y), broadcast by NumPy's rules. Scalars give floats, arrays give
    float64 arrays of the broadcast shape, in the target's order and units.
    errors="raise": ValueError naming the index of a bad point; "nan": NaN there.
    profile="exact" (default: nanometre projections, round trips that close) or
    "classic" (the dialogue's formulas, bit for bit). A NaN h means no height:
    0 is used and h comes back NaN. threads: how many threads share a large
    array (None: every processor or GRIV_THREADS; 1: the calling thread only);
    the numbers do not depend on it.
    >>> import numpy as np, griv
    >>> e, n, h = griv.convert("wgs84", "utm33-wgs84", [41.902782, 43.769562], [12.496366, 11.255814])
    >>> np.round(e, 3).tolist(), np.round(n, 3).tolist(), h.tolist()
    ([292332.434, 198644.351], [4642013.584, 4853095.551], [0.0, 0.0])
    >>> [round(v, 3) for v in griv.convert("roma40", "gb-west", 43.5, 11.25, float("nan"))]
    [1681910.643, 4818888.161, nan]
    """

def convert_all(source: str, c1: _ArrayLike, c2: Optional[_ArrayLike] = None, h: _ArrayLike = 0.0,
                targets: Optional[Iterable[str]] = None, mgrs_digits: int = 5,
                errors: _Errors = "raise", *, profile: _Profile = "exact", threads: Optional[int] = None) -> dict[str, Union[_FloatArray, _StrArray]]:
    """Every system (or those in `targets`) at once: a dict of arrays of the
    broadcast shape keyed by column name, <key>_lat/_lon/_h (geographic),
    <key>_e/_n/_h/_conv/_k (grid, convergence in decimal degrees), <key>_x/_y/_h
    (cadastral), <key> (MGRS, str; "" outside zones 31-60, bands N-W). When
    `source` is an MGRS system, c1 holds the references, c2 is left out and h
    (NaN: none) is the corners' height on the references' datum.
    mgrs_digits: 1 (10 km) to 5 (1 m) digits per coordinate."""

@overload
def to_mgrs(source: str, c1: float, c2: float, digits: int = 5, datum: _MgrsDatum = "wgs84", *,
            h: float = 0.0, errors: _Errors = "raise", profile: _Profile = "exact", threads: Optional[int] = None) -> str: ...
@overload
def to_mgrs(source: str, c1: _ArrayLike, c2: _ArrayLike, digits: int = 5, datum: _MgrsDatum = "wgs84", *,
            h: _ArrayLike = 0.0, errors: _Errors = "raise", profile: _Profile = "exact", threads: Optional[int] = None) -> _StrArray: ...
def to_mgrs(source: str, c1: _ArrayLike, c2: _ArrayLike, digits: int = 5, datum: _MgrsDatum = "wgs84", *,
            h: _ArrayLike = 0.0, errors: _Errors = "raise", profile: _Profile = "exact", threads: Optional[int] = None) -> Union[str, _StrArray]:
    """MGRS references (digits 1 to 5 per coordinate, truncated) of points in
    `source`, on UTM-WGS84 or UTM-ED50. errors="nan" gives "" at bad points and
    points outside zones 31-60, bands N-W."""

@overload
def from_mgrs(refs: str, target: str, datum: _MgrsDatum = "wgs84", *,
              errors: _Errors = "raise", profile: _Profile = "exact", threads: Optional[int] = None) -> tuple[float, float, float]: ...
@overload
def from_mgrs(refs: _ArrayLike, target: str, datum: _MgrsDatum = "wgs84", *,
              errors: _Errors = "raise", profile: _Profile = "exact", threads: Optional[int] = None) -> tuple[_FloatArray, _FloatArray, _FloatArray]: ...
def from_mgrs(refs: Union[str, _ArrayLike], target: str, datum: _MgrsDatum = "wgs84", *,
              errors: _Errors = "raise", profile: _Profile = "exact", threads: Optional[int] = None) -> Union[tuple[float, float, float], tuple[_FloatArray, _FloatArray, _FloatArray]]:
    """The south-west corner of each reference's square in `target` (not MGRS),
    as (c1, c2, h) in its order and units; height 0 on the reference's datum.
    errors="nan" gives NaN at unusable references."""

@overload
def in_area(system: str, c1: Union[float, str], c2: Optional[float] = None, h: float = 0.0) -> bool: ...
@overload
def in_area(system: str, c1: _ArrayLike, c2: Optional[_ArrayLike] = None, h: _ArrayLike = 0.0) -> npt.NDArray[np.bool_]: ...
def in_area(system: str, c1: _ArrayLike, c2: Optional[_ArrayLike] = None, h: _ArrayLike = 0.0) -> Union[bool, npt.NDArray[np.bool_]]:
    """Whether points of `system` lie in its area of use (System.area); for an
    MGRS system c1 holds the references and c2 is left out."""

def proj_string(system: str) -> str:
    """The system as a PROJ CRS string (+type=crs) bound to WGS 84 by one
    +towgs84 set: within a few centimetres of convert; wkt() is exact.
    ValueError for an MGRS system (it names the UTM system) or an unknown one."""

def wkt(system: str) -> str:
    """The system as a WKT2:2019 BOUNDCRS bound to WGS 84 (EPSG:4979) by the
    exact datum shift through Roma 1940 (a PROJ pipeline); PROJ reproduces
    convert with it to a fraction of a millimetre. ValueError for an MGRS
    system, an unknown one, or a build without PROJ."""

def convert_frame(df: pd.DataFrame, from_: str, to: Union[None, str, Iterable[str]] = None,
                  columns: Union[None, str, Iterable[object]] = None, profile: _Profile = "exact",
                  keep: bool = True, *, errors: _Errors = "raise", mgrs_digits: int = 5,
                  threads: Optional[int] = None) -> pd.DataFrame:
    """The frame's points converted: the input's index and columns (all with
    keep=True, the code alone with keep=False) followed by the converted
    columns as griv convert names them (float64; MGRS text object). columns:
    None (code, first, second[, height] in that order), labels, or griv
    convert's --columns text ("id,lat,lon,quota" or "1,3,2"). A missing height
    means none. errors="raise": ValueError naming a bad row's index label;
    "nan": NaN ("" for MGRS) there. profile, mgrs_digits, threads as in
    convert_all.

    >>> import pandas as pd, griv
    >>> df = pd.DataFrame({"code": ["P1"], "lat": [43.5], "lon": [11.25]}, index=["a"])
    >>> out = griv.convert_frame(df, "wgs84", "utm32-wgs84", keep=False)
    >>> list(out.columns), out.index.tolist(), round(out.loc["a", "utm32-wgs84_e"], 3)
    (['code', 'utm32-wgs84_e', 'utm32-wgs84_n', 'utm32-wgs84_h', 'utm32-wgs84_conv', 'utm32-wgs84_k'], ['a'], 681902.261)
    """

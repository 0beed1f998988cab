"""Survey points between the reference systems of central Italy (type stubs)."""
from typing import Any, Iterable, Literal, NamedTuple, Optional, Sequence, Union, overload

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

class GrivError(ValueError):
    """An error of the library, by its type."""
    index: object
    position: object
    field: object
    reason: str

class FieldError(GrivError):
    """A row or point that does not read as a point."""

class OutsideAreaError(FieldError):
    """A point outside a datum grid or a geoid model."""

class NotConvergentError(GrivError):
    """An iteration that does not settle (a fit)."""

class FileFailureError(GrivError):
    """A grid, geoid model or fit file that cannot be read or is damaged."""

class UnknownSystemError(ValueError):
    """A name no system has."""
    name: str
    nearest: list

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

def load_systems(path: str) -> None: ...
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
                errors: _Errors = "raise", *, profile: _Profile = "exact", threads: Optional[int] = None,
                geoid: Union[None, str, Geoid] = None,
                height: Literal["ellipsoidal", "orthometric"] = "ellipsoidal") -> dict[str, Union[_FloatArray, _StrArray]]:
    """Every system (or those in `targets`) at once: a dict of arrays of the
    broadcast shape keyed by column name, <key>_lat/_lon/_h (geographic),
    <key>_e/_n/_h/_conv/_k (grid, convergence in decimal degrees), <key>_x/_y/_h
    (cadastral), <key> (MGRS, str; "" outside zones 31-60, bands N-W). When
    `source` is an MGRS system, c1 holds the references, c2 is left out and h
    (NaN: none) is the corners' height on the references' datum.
    mgrs_digits: 1 (10 km) to 5 (1 m) digits per coordinate. geoid (a Geoid,
    a model's path or "egm96"): each system but MGRS also gets <key>_H, the
    height above the geoid (m); height="orthometric" reads h as above the
    geoid."""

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
                  threads: Optional[int] = None,
                  axes: Optional[Literal["cadastral", "gis"]] = None,
                  geoid: Union[None, str, Geoid] = None,
                  height: Literal["ellipsoidal", "orthometric"] = "ellipsoidal") -> pd.DataFrame:
    """The frame's points converted: the input's index and columns (all with
    keep=True, the code alone with keep=False) followed by the converted
    columns as griv convert names them (float64; MGRS text object). columns:
    None (by name as griv convert reads a header, else code, first,
    second[, height] in that order), labels, or griv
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

# ---- NTv2 grids: present when griv was built with PROJ

_Pair = tuple[float, float]
_ArrayPair = tuple[_FloatArray, _FloatArray]

class Geoid:
    """A geoid model: undulations N (m) of the geoid above the ellipsoid and
    heights above the geoid H = h - N. path: a GTX or GeoTIFF vertical grid
    (PROJ's vgridshift reads the file named and no other), an ISG or ESRI
    ASCII text grid, or "egm96" (PROJ's egm96_15.gtx: about a metre in Italy).
    frame: the datum (or a system of it) the model is on, among roma40, ed50,
    wgs84, rdn2008, etrs89; None: wgs84 for a name holding "egm", else
    rdn2008. ValueError for a file that cannot be read or is damaged."""

    def __init__(self, path: str, frame: Optional[str] = None) -> None: ...
    @property
    def path(self) -> str: ...
    @property
    def format(self) -> str: ...
    @property
    def frame(self) -> str: ...
    @property
    def frame_inferred(self) -> bool: ...
    def undulation(self, lat: _ArrayLike, lon: _ArrayLike, errors: _Errors = "raise") -> Union[float, _FloatArray]:
        """N (m) at latitudes, longitudes (degrees) on the model's frame."""
    def orthometric(self, source: str, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike,
                    errors: _Errors = "raise") -> Union[float, _FloatArray]:
        """Heights above the geoid (m) of points whose h is ellipsoidal."""
    def ellipsoidal(self, source: str, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike,
                    errors: _Errors = "raise") -> Union[float, _FloatArray]:
        """Ellipsoidal heights (m) of points whose h is above the geoid."""

class DatumGrid:
    """An NTv2 grid (.gsb) the user owns, in place of the seven-parameter shift
    between its two datums for the positions; heights follow the seven
    parameters. The datums come from the file's SYSTEM_F and SYSTEM_T (R40,
    MM1940, Roma40; E50, ED50; F00, ETRF2000, RDN2008; F89, ETRF89, ETRS89,
    IGM95; WGS84) or from datums=(FROM, TO): datum keys or any system of the
    datum. Reading and interpolation are PROJ's hgridshift. ValueError for a
    file that is not NTv2 or a pair the header does not name."""

    def __init__(self, path: str, datums: Optional[tuple[str, str]] = None) -> None: ...
    @property
    def path(self) -> str: ...
    @property
    def from_datum(self) -> str:
        """Datum key of the grid's first datum (its forward shift starts there)."""
    @property
    def to_datum(self) -> str: ...
    @property
    def header(self) -> tuple[str, str]:
        """SYSTEM_F and SYSTEM_T as the file writes them."""
    @property
    def subgrids(self) -> int: ...
    @property
    def ellipsoid_mismatch(self) -> str:
        """Where the header's MAJOR_F or MAJOR_T is not the semi-major axis of
        the pair's ellipsoid, a sentence saying so (also given as a UserWarning
        when the grid is opened); "" otherwise."""
    @overload
    def forward(self, lat: float, lon: float, errors: _Errors = "raise") -> _Pair: ...
    @overload
    def forward(self, lat: _ArrayLike, lon: _ArrayLike, errors: _Errors = "raise") -> _ArrayPair: ...
    def forward(self, lat: _ArrayLike, lon: _ArrayLike, errors: _Errors = "raise") -> Union[_Pair, _ArrayPair]:
        """The grid's shift from its first datum to its second: latitude,
        longitude in degrees from Greenwich. Outside the grid ValueError, or NaN
        with errors="nan"."""
    @overload
    def inverse(self, lat: float, lon: float, errors: _Errors = "raise") -> _Pair: ...
    @overload
    def inverse(self, lat: _ArrayLike, lon: _ArrayLike, errors: _Errors = "raise") -> _ArrayPair: ...
    def inverse(self, lat: _ArrayLike, lon: _ArrayLike, errors: _Errors = "raise") -> Union[_Pair, _ArrayPair]:
        """The shift back, iterated as PROJ iterates it."""
    def shifts(self, source: str, target: str) -> bool:
        """Whether a conversion from source to target goes through the grid."""
    @overload
    def convert(self, source: str, target: str, c1: float, c2: float, h: float = 0.0,
                errors: _Errors = "raise", *, fallback: bool = False) -> tuple[float, float, float]: ...
    @overload
    def convert(self, source: str, target: str, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = 0.0,
                errors: _Errors = "raise", *, fallback: bool = False) -> tuple[_FloatArray, _FloatArray, _FloatArray]: ...
    def convert(self, source: str, target: str, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = 0.0,
                errors: _Errors = "raise", *, fallback: bool = False) -> Union[tuple[float, float, float], tuple[_FloatArray, _FloatArray, _FloatArray]]:
        """As griv.convert (exact profile), through the grid where the source's
        and the target's datums are its pair. A point outside the grid raises
        ValueError, is NaN with errors="nan", or takes the seven-parameter
        shift with fallback=True."""

# ---- Fits to control points: present when griv was built with Eigen

_Points = Union[dict[str, tuple[float, ...]], Iterable[tuple[object, ...]], pd.DataFrame]
_Triple = tuple[float, float, float]
_ArrayTriple = tuple[_FloatArray, _FloatArray, _FloatArray]

class FitParameter:
    """A fitted parameter: value and sd (NaN without redundancy) in unit
    ("m", "arcsec", "ppm" or "1")."""

    name: str
    value: float
    sd: float
    unit: str

class Residual:
    """A control point's residuals, known minus fitted, in metres; loo_*: known
    minus the fit made without the point (NaN when the others cannot carry the
    model); dh, loo_dh NaN without a vertical model."""

    code: str
    de: float
    dn: float
    dh: float
    loo_de: float
    loo_dn: float
    loo_dh: float
    flagged: bool
    check: bool
    """Left out of the fit (exclude=): residuals against the fit."""
    w: tuple[float, float, float]
    """Baarda's w of E, N, H (helmert7: X, Y, Z); NaN where not made."""
    outlier: bool
    """Its w is its adjustment's largest and beyond Fit.w_critical."""

class Fit:
    """A correction of griv's conversion from source to target fitted by griv.fit."""

    source: str
    target: str
    model: Literal["rigid", "similarity", "affine", "helmert7"]
    vertical: Literal["none", "offset", "plane"]
    parameters: dict[str, FitParameter]
    """name -> FitParameter: horizontal (or helmert7) first, then vertical."""
    sigma0: float
    redundancy: int
    vertical_sigma0: float
    vertical_redundancy: int
    tolerance: float
    """The horizontal leave-one-out limit (m) that flags a point."""
    global_test: dict[str, Any]
    """apriori, apriori_given, statistic, critical (chi-square 95 %), made, passed."""
    vertical_global_test: dict[str, Any]
    alpha: float
    w_critical: float
    """The normal quantile of 1 - alpha / 2 each |w| is tested against."""
    iterations: int
    correlations: list[list[float]]
    residuals: list[Residual]
    """One per control point, in the target points' order."""
    rms: float
    max: float
    loo_rms: float
    loo_max: float
    rms_h: float
    max_h: float
    proj_pipeline: str
    """A PROJ pipeline taking griv's uncorrected target coordinates to the corrected ones."""
    def to_json(self) -> str:
        """The fit as griv fit -o writes it (for griv convert --fit)."""
    def report(self, lang: Literal["en", "it"] = "en",
               format: Literal["text", "html"] = "text") -> str:
        """The fit's report as griv fit prints it ("text") or writes it with
        --report ("html": a whole page, the picture inline), in English or
        Italian; ValueError for another lang or format."""
    def svg(self, lang: Literal["en", "it"] = "en") -> str:
        """The residuals' picture as griv fit --plot writes it."""
    def residuals_geojson(self) -> str:
        """The residuals as GeoJSON points (WGS84), as griv fit --residuals
        writes them."""
    @overload
    def apply(self, c1: float, c2: float, h: float = ...) -> _Triple: ...
    @overload
    def apply(self, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = ...) -> _ArrayTriple: ...
    def apply(self, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = ...) -> Union[_Triple, _ArrayTriple]:
        """Points of the source system converted to the target and corrected, as
        griv convert --fit writes them; each system's own order and units. A
        NaN height (the default) means none."""
    @overload
    def correct(self, c1: float, c2: float, h: float = ...) -> _Triple: ...
    @overload
    def correct(self, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = ...) -> _ArrayTriple: ...
    def correct(self, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = ...) -> Union[_Triple, _ArrayTriple]:
        """The correction alone, on griv's uncorrected target coordinates."""

class Correction:
    """A correction read back from a fit file (griv fit -o, Fit.to_json())."""

    source: str
    target: str
    model: Literal["rigid", "similarity", "affine", "helmert7"]
    vertical: Literal["none", "offset", "plane"]
    proj_pipeline: str
    @staticmethod
    def from_json(text: str) -> "Correction":
        """The correction of a fit file's text; ValueError naming what is
        missing or malformed."""
    @overload
    def correct(self, c1: float, c2: float, h: float = ...) -> _Triple: ...
    @overload
    def correct(self, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = ...) -> _ArrayTriple: ...
    def correct(self, c1: _ArrayLike, c2: _ArrayLike, h: _ArrayLike = ...) -> Union[_Triple, _ArrayTriple]:
        """The correction on griv's uncorrected target coordinates (the
        target's own order and units), as griv convert --fit applies it; a
        NaN height stays NaN."""

def fit(source: str, target: str, source_points: _Points, target_points: _Points,
        model: Literal["rigid", "similarity", "affine", "helmert7"] = "similarity",
        vertical: Literal["none", "offset", "plane"] = "none",
        tolerance: Optional[float] = None, sigma: Optional[float] = None,
        vertical_sigma: Optional[float] = None, alpha: float = 0.001,
        exclude: Sequence[str] = (), *, columns: Union[None, str, Sequence[object]] = None,
        axes: Optional[Literal["cadastral", "gis"]] = None) -> Fit:
    """Fits a correction of griv's conversion from system `source` to system
    `target` on control points known in both: source_points and target_points
    map codes to (c1, c2) or (c1, c2, h) in each system's order and units (a
    dict, or rows of (code, c1, c2[, h])), joined by code. tolerance (m): the
    leave-one-out limit that flags a point (None: 3 sigma0); sigma,
    vertical_sigma (m): a priori sd of a horizontal coordinate and of a height
    (None: the data's sigma0); alpha: the w-tests' significance; exclude: codes
    left out of the fit as check points. ValueError for
    unmatched or duplicate codes, too few points, or points on one line or
    coincident."""

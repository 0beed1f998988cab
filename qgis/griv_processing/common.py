"""What the GRIV algorithms share: names in the user's language, griv's
systems as QGIS sees them, the axis order of GIS geometries and the one
conversion plan (griv's own conversion, an NTv2 grid, a fit) every algorithm
applies through the griv module."""
import os

import numpy as np
from qgis.core import (
    QgsApplication,
    QgsCoordinateReferenceSystem,
    QgsProcessingAlgorithm,
    QgsProcessingException,
)

import griv

# The prefix of the description griv gives the custom CRSs it registers
# ("GRIV cat-siena: Cadastral Cassini-Soldner, ..."): how a layer in one of
# them is recognised again.
CRS_PREFIX = "GRIV "


def italian():
    """Whether QGIS speaks Italian (its user locale, else the system's)."""
    try:
        locale = QgsApplication.locale() or ""
    except Exception:  # pragma: no cover - very old QGIS
        locale = ""
    return locale.lower().startswith("it")


def tr(english, italiano):
    return italiano if italian() else english


def load_user_systems(path=None):
    """Adds the user-defined systems of a systems file to griv's catalogue
    (griv.load_systems): `path`, else the file GRIV_SYSTEMS names, as the
    command line takes it; nothing without either. Returns the file loaded,
    or None; ValueError "FILE:LINE: reason" for a faulty file, which then
    adds nothing."""
    path = path or os.environ.get("GRIV_SYSTEMS")
    if not path:
        return None
    if not hasattr(griv, "load_systems"):
        raise ValueError("this griv module reads no systems files")
    griv.load_systems(str(path))
    return path


def numeric_systems():
    """griv's systems of numbers (every one but the MGRS references), in the
    catalogue's order."""
    return [s for s in griv.systems() if s.kind != "mgrs"]


def system(key):
    for s in griv.systems():
        if s.key == key:
            return s
    raise QgsProcessingException(f"unknown griv system {key!r}")


def system_label(s):
    code = f"EPSG:{s.epsg}" if s.epsg else tr("no EPSG code", "senza codice EPSG")
    return f"{s.key} - {s.description} ({code})"


def _proj_terms(text):
    """A PROJ string's terms, numbers as lists of floats; +ellps=bessel (the
    ellipsoid of every griv system without a code) as its a and rf."""
    terms = {}
    for word in text.split():
        key, _, value = word.lstrip("+").partition("=")
        if key in ("no_defs", "type", "wktext"):
            continue
        try:
            terms[key] = [float(v) for v in value.split(",")] if value else []
        except ValueError:
            terms[key] = value
    if terms.get("ellps") == "bessel":
        del terms["ellps"]
        terms.update(a=[6377397.155], rf=[299.1528128])
    return terms


def _same_proj(a, b):
    """Whether two PROJ strings give one CRS, their numbers compared to 1e-9
    relative (a file's WKT1 keeps +towgs84 to 12 digits)."""
    ta, tb = _proj_terms(a), _proj_terms(b)
    if ta.keys() != tb.keys():
        return False
    for k, va in ta.items():
        vb = tb[k]
        if isinstance(va, str) or isinstance(vb, str):
            if va != vb:
                return False
        elif len(va) != len(vb) or any(abs(x - y) > 1e-9 * max(1.0, abs(x)) for x, y in zip(va, vb)):
            return False
    return True


def system_of_crs(crs):
    """The griv system a QGIS CRS is, or None: by its EPSG code (or the
    second code of the same system), by the description of a custom CRS this
    provider registered, or by being griv's own WKT of a system without a
    code."""
    if crs is None or not crs.isValid():
        return None
    authid = crs.authid()
    if authid.upper().startswith("EPSG:"):
        try:
            code = int(authid.split(":", 1)[1])
        except ValueError:
            code = None
        for s in numeric_systems():
            if code is not None and code in (s.epsg, s.epsg_alias):
                return s.key
    description = crs.description()
    if description.startswith(CRS_PREFIX):
        key = description[len(CRS_PREFIX):].split(":", 1)[0].strip()
        if any(s.key == key for s in numeric_systems()):
            return key
    # griv's WKT (this provider's outputs) or griv's PROJ string (what griv
    # convert declares for a GIS file in a system without a code).
    for s in numeric_systems():
        if not s.epsg:
            for make, text in ((QgsCoordinateReferenceSystem.fromWkt, griv.wkt),
                               (QgsCoordinateReferenceSystem.fromProj, griv.proj_string)):
                try:
                    own = make(text(s.key))
                except ValueError:
                    continue
                if own.isValid() and own == crs:
                    return s.key
    proj = crs.toProj()
    for s in numeric_systems():
        if not s.epsg and proj and _same_proj(proj, griv.proj_string(s.key)):
            return s.key
    # A CRS without its code (a Shapefile's .prj) that is an EPSG one.
    try:
        code = int(crs.postgisSrid())
    except Exception:
        code = 0
    for s in numeric_systems():
        if code and code in (s.epsg, s.epsg_alias):
            return s.key
    return None


def crs_of_system(key):
    """The exact CRS of a griv system: its EPSG code where it has one, else
    griv's WKT (a BOUNDCRS carrying griv's own datum shift as a PROJ
    pipeline: PROJ reproduces griv with it to a fraction of a millimetre)."""
    s = system(key)
    if s.epsg:
        crs = QgsCoordinateReferenceSystem(f"EPSG:{s.epsg}")
        if crs.isValid():
            return crs
    crs = QgsCoordinateReferenceSystem.fromWkt(griv.wkt(key))
    if not crs.isValid():
        raise QgsProcessingException(f"QGIS cannot read griv's WKT of {key}")
    return crs


# GIS order is x east, y north: longitude, latitude; easting, northing; a
# cadastral system's Y (east), X (north). griv's order is the system's own:
# latitude, longitude; easting, northing; X, Y. Only grids keep GIS order.
def to_griv(kind, x, y):
    return (x, y) if kind == "grid" else (y, x)


def from_griv(kind, c1, c2):
    return (c1, c2) if kind == "grid" else (c2, c1)


PROFILES = ["exact", "classic"]


class Plan:
    """One conversion from a source system to a target system: griv's own
    (the profile's formulas, the seven-parameter datum shifts through Roma
    1940), through an NTv2 grid where its datums are the pair, and then
    corrected by a fit file's correction."""

    def __init__(self, source, target, profile="exact", grid_path="", fit_path="",
                 grid_fallback=False, geoid_path="", z_in="ellipsoidal", z_out="ellipsoidal"):
        self.source, self.target, self.profile = source, target, profile
        self.geoid = None
        self.z_in, self.z_out = z_in, z_out
        if geoid_path:
            if not hasattr(griv, "Geoid"):
                raise QgsProcessingException("this griv has no geoid models")
            self.geoid_name = geoid_path
            try:
                self.geoid = griv.Geoid(geoid_path if geoid_path == "egm96"
                                        else os.path.abspath(geoid_path))
            except ValueError as e:
                raise QgsProcessingException(f"{geoid_path}: {e}")
        elif "orthometric" in (z_in, z_out):
            raise QgsProcessingException(tr("heights above the geoid need a geoid model",
                                            "le quote sul geoide richiedono un modello di geoide"))
        self.grid = None
        self.correction = None
        # The grid is the file named, never one of PROJ's search path.
        self.grid_path = os.path.abspath(grid_path) if grid_path else ""
        self.fit_path = fit_path or ""
        self.grid_fallback = grid_fallback
        self.warnings = []
        if self.grid_path:
            if not hasattr(griv, "DatumGrid"):
                raise QgsProcessingException("this griv was built without NTv2 grids (PROJ)")
            if profile != "exact":
                raise QgsProcessingException(
                    tr("an NTv2 grid works on the exact profile, not the classic one",
                       "un grigliato NTv2 si usa con il profilo exact, non con classic"))
            import warnings

            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                try:
                    self.grid = griv.DatumGrid(self.grid_path)
                except ValueError as e:
                    raise QgsProcessingException(f"{self.grid_path}: {e}")
            self.warnings += [str(w.message) for w in caught]
            if not self.grid.shifts(source, target):
                raise QgsProcessingException(
                    f"{self.grid_path} joins {self.grid.from_datum} and {self.grid.to_datum}: "
                    f"no conversion from {source} to {target} goes through it")
        if self.fit_path:
            if not hasattr(griv, "Correction"):
                raise QgsProcessingException("this griv was built without fits (Eigen)")
            try:
                with open(self.fit_path, "rb") as f:
                    text = f.read().decode("utf-8")
            except OSError as e:
                raise QgsProcessingException(f"cannot open {self.fit_path}: {e.strerror}")
            try:
                self.correction = griv.Correction.from_json(text)
            except ValueError as e:
                raise QgsProcessingException(f"{self.fit_path}: {e}")
            c = self.correction
            if c.source != source or c.target != target:
                raise QgsProcessingException(
                    f"{self.fit_path} corrects conversions from {c.source} to {c.target}, "
                    f"not from {source} to {target}")
            if profile != "exact":
                raise QgsProcessingException(
                    f"{self.fit_path} corrects the exact profile's conversion, not the classic one")
            if self.grid is not None:
                raise QgsProcessingException(
                    f"{self.fit_path} corrects the seven-parameter conversion from {source} to "
                    f"{target}, which the grid {self.grid_path} replaces: use one or the other")

    def convert(self, c1, c2, h, has_z=True):
        """Arrays in the source's order and units to the target's; ValueError
        naming the first bad point ("point N: reason"). With a geoid and
        heights (has_z), as griv convert --geoid does a GIS file: the height
        above the geoid is taken at the source point (the Z read, or the
        model's height of an ellipsoidal Z), a Z read above it is made
        ellipsoidal for the conversion, and the output's Z is that height
        above the geoid when asked, else the target's ellipsoidal height."""
        above = None
        if self.geoid is not None and has_z:
            try:
                if self.z_in == "orthometric":
                    above, h = h, self.geoid.ellipsoidal(self.source, c1, c2, h)
                else:
                    above = self.geoid.orthometric(self.source, c1, c2, h)
            except ValueError:
                raise ValueError(f"outside the geoid {self.geoid_name}") from None
        r = self._convert(c1, c2, h)
        if above is not None and self.z_out == "orthometric":
            r = (r[0], r[1], above)
        return r

    def _convert(self, c1, c2, h):
        if self.grid is not None:
            r = self.grid.convert(self.source, self.target, c1, c2, h,
                                  fallback=self.grid_fallback)
        else:
            r = griv.convert(self.source, self.target, c1, c2, h, profile=self.profile, threads=1)
        if self.correction is not None:
            r = self.correction.correct(*r)
        return r

    def describe(self):
        """The datum transformation this plan applies and its accuracy, as
        the log states it."""
        s, t = system(self.source), system(self.target)
        if self.grid is not None:
            step = tr(
                f"NTv2 grid {os.path.basename(self.grid_path)} between {self.grid.from_datum} and "
                f"{self.grid.to_datum} (PROJ's bilinear hgridshift; the accuracy is the grid's "
                f"own, typically a few centimetres); heights follow the seven parameters"
                + ("; outside the grid the seven parameters" if self.grid_fallback else ""),
                f"grigliato NTv2 {os.path.basename(self.grid_path)} tra {self.grid.from_datum} e "
                f"{self.grid.to_datum} (interpolazione bilineare hgridshift di PROJ; l'accuratezza "
                f"è quella del grigliato, di solito pochi centimetri); le quote seguono i sette "
                f"parametri" + ("; fuori dal grigliato i sette parametri" if self.grid_fallback
                                else ""))
        elif s.datum == t.datum:
            step = tr(f"no datum change ({s.datum}): map projection formulas only "
                      f"(profile {self.profile})",
                      f"nessun cambio di datum ({s.datum}): solo formule di proiezione "
                      f"(profilo {self.profile})")
        else:
            step = tr(
                f"griv's seven-parameter datum shifts {s.datum} -> {t.datum} through Roma 1940 "
                f"(fixed sets: metre level, Roma 1940 -> WGS84 lies 1 to 7 m from EPSG:1660; "
                f"WGS84, RDN2008 and ETRS89 taken as one frame)",
                f"trasformazioni di datum a sette parametri di griv {s.datum} -> {t.datum} via "
                f"Roma 1940 (parametri fissi: livello del metro, Roma 1940 -> WGS84 dista da 1 a "
                f"7 m da EPSG:1660; WGS84, RDN2008 ed ETRS89 presi come un unico sistema)")
        note = tr(f"Datum transformation {self.source} -> {self.target}: {step}",
                  f"Trasformazione di datum {self.source} -> {self.target}: {step}")
        if self.correction is not None:
            c = self.correction
            note += tr(
                f"; then the fit {os.path.basename(self.fit_path)} ({c.model}, vertical "
                f"{c.vertical}) on control points: centimetres where the points are",
                f"; poi il fit {os.path.basename(self.fit_path)} ({c.model}, verticale "
                f"{c.vertical}) sui punti di appoggio: centimetri dove ci sono i punti")
        if self.geoid is not None:
            note += tr(f"; heights: geoid {os.path.basename(self.geoid.path)} "
                       f"({self.geoid.format}, on {self.geoid.frame}), Z read "
                       f"{self.z_in}, written {self.z_out}",
                       f"; quote: geoide {os.path.basename(self.geoid.path)} "
                       f"({self.geoid.format}, su {self.geoid.frame}), Z letta "
                       f"{self.z_in}, scritta {self.z_out}")
        note += tr(". QGIS's own 'ballpark' reprojection without a datum shift can be tens of "
                   "metres off (EPSG:3003 -> 6707: 74 m).",
                   ". La riproiezione di QGIS senza trasformazione di datum ('ballpark') può "
                   "sbagliare di decine di metri (EPSG:3003 -> 6707: 74 m).")
        return note


def as_arrays(points, is3d):
    """x, y, z arrays of QgsPoints (z 0 for a geometry without heights, as
    GDAL's transformations take it: the horizontal result of a point without
    height)."""
    x = np.fromiter((p.x() for p in points), dtype=float, count=len(points))
    y = np.fromiter((p.y() for p in points), dtype=float, count=len(points))
    z = (np.fromiter((p.z() for p in points), dtype=float, count=len(points)) if is3d
         else np.zeros(len(points)))
    return x, y, z


class GrivAlgorithm(QgsProcessingAlgorithm):
    """Names and help in the user's language; the ids stay English."""

    _id = ""
    _names = ("", "")
    _help = ("", "")

    def name(self):
        return self._id

    def displayName(self):  # noqa: N802
        return tr(*self._names)

    def group(self):
        return ""

    def groupId(self):  # noqa: N802
        return ""

    def shortHelpString(self):  # noqa: N802
        return tr(*self._help)

    def createInstance(self):  # noqa: N802
        return type(self)()

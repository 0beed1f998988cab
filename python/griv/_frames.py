"""griv.convert_frame: a pandas DataFrame's points through convert_all.

The plan of a conversion (which input columns hold the code, the coordinates
and the height; which columns come out, with which dtypes) depends only on the
frame's column labels and the catalogue, so the Dask front end builds its meta
from the same plan without converting anything.
"""
from typing import NamedTuple, Optional

import numpy as np

from . import _griv



def _pandas():
    try:
        import pandas
    except ImportError as e:  # pragma: no cover - depends on the installation
        raise ImportError(
            "griv.convert_frame needs pandas (Debian: python3-pandas)") from e
    return pandas


class Plan(NamedTuple):
    """Where a frame's points come from and what the conversion adds."""

    source: "_griv.System"
    code: Optional[object]   # column label of the code, None when there is none
    c1: object               # label of the first coordinate (the reference for MGRS)
    c2: Optional[object]     # label of the second coordinate, None for MGRS
    h: Optional[object]      # label of the height, None when there is none
    targets: tuple           # the target systems' keys, in the order asked
    added: tuple             # the added columns' names
    text: frozenset          # those of them holding MGRS text (dtype object)


def _system(name):
    return _griv.systems()[_griv._find(name)]


def _targets(to):
    if to is None:
        names = [s.key for s in _griv.systems()]
    elif isinstance(to, str):
        names = [t for t in (x.strip() for x in to.split(",")) if t]
    else:
        names = list(to)
    if not names:
        raise ValueError("to names no system")
    keys = []
    for name in names:
        key = _system(name).key
        if key not in keys:
            keys.append(key)
    return keys


def _columns_text(frame_columns, items):
    """A list of `columns` as griv convert's --columns text, for the intake
    to read by its own rule: a label of the frame as it is by its 1-based
    position, None as an empty place, any other text as a name (compared as
    the intake compares header names)."""
    parts = []
    for item in items:
        if item is None:
            parts.append("")
            continue
        at = [i for i, label in enumerate(frame_columns) if label == item]
        if at:
            parts.append(str(at[0] + 1))
        elif isinstance(item, str) and item.strip() and "," not in item \
                and not item.strip().isdigit() and item.strip() != "-":
            parts.append(item)
        else:
            raise ValueError(f"no column named {item!r} "
                             f"(columns: {', '.join(map(str, frame_columns))})")
    return ",".join(parts)


class GrivError(ValueError):
    """An error of the library, by its type (never by its words): `reason`
    the reason alone, `index` the frame's index label or None, `position`
    the point's place in its array or frame (an int, a tuple for several
    dimensions) or None, `field` the column label (a frame's) or the 1-based
    field of the point (1 first coordinate, 2 second, 3 height) or None."""

    def __init__(self, message, index=None, position=None, field=None, reason=None):
        super().__init__(message)
        self.index = index
        self.position = position
        self.field = field
        self.reason = reason if reason is not None else message


class FieldError(GrivError):
    """A row or point that does not read as a point (a coordinate missing,
    not a number, not finite, beyond its range)."""


class OutsideAreaError(FieldError):
    """A point outside what can take it: a datum grid, a geoid model."""


class NotConvergentError(GrivError):
    """An iteration that does not settle (a fit's Gauss-Newton steps)."""


class FileFailureError(GrivError):
    """A file that cannot be read or is damaged: a datum grid, a geoid
    model, a fit file."""


for _cls in (GrivError, FieldError, OutsideAreaError, NotConvergentError, FileFailureError):
    _cls.__module__ = "griv"


class UnknownSystemError(ValueError):
    """A name no system has: `name` as given, `nearest` the keys it may mean."""

    def __init__(self, message, name=None, nearest=()):
        super().__init__(message)
        self.name = name
        self.nearest = list(nearest)


UnknownSystemError.__module__ = "griv"


def _layout(frame_columns, columns, mgrs, source_key=None, axes=None):
    """code, c1, c2, h labels by griv convert's rules."""
    coords = 1 if mgrs else 2
    shape = "[code,]reference[,height]" if mgrs else "[code,]first,second[,height]"
    frame_columns = list(frame_columns)
    if columns is None:
        # As griv convert without --columns, by the intake's own rules: the
        # columns by name (griv's own output columns, the usual names) at any
        # width, else code, the coordinates, a height by position.
        names = [c if isinstance(c, str) else "" for c in frame_columns]
        code, c1, c2, h, _said = _griv._table_layout(names, source_key, "", False, axes or "")
        return [None if i is None else frame_columns[i] for i in (code, c1, c2, h)]
    if isinstance(columns, str):
        # griv convert's --columns text, by the intake's own rule: names (case
        # and blanks around ignored) or 1-based numbers; "" or "-" leaves a
        # place empty.
        names = [c if isinstance(c, str) else "" for c in frame_columns]
        code, c1, c2, h, _said = _griv._table_layout(names, source_key, columns, False, "")
        return [None if i is None else frame_columns[i] for i in (code, c1, c2, h)]
    items = list(columns)
    if not coords <= len(items) <= coords + 2:
        raise ValueError(f"columns takes {shape}, not {len(items)} items")
    # The labels as --columns text, read by the intake's rule.
    names = [c if isinstance(c, str) else "" for c in frame_columns]
    code, c1, c2, h, _said = _griv._table_layout(names, source_key,
                                                 _columns_text(frame_columns, items), False, "")
    return [None if i is None else frame_columns[i] for i in (code, c1, c2, h)]


def plan(frame_columns, from_, to=None, columns=None, axes=None, orthometric=False):
    """The plan of convert_frame on a frame with these column labels; with
    `orthometric` (a geoid given) each system but MGRS has <key>_H after
    <key>_h."""
    source = _system(from_)
    mgrs = source.kind == "mgrs"
    if axes is not None and source.kind != "cadastral":
        raise ValueError("axes applies to cadastral systems only")
    code, c1, c2, h = _layout(frame_columns, columns, mgrs, source.key, axes)
    keys = _targets(to)
    added, text = [], set()
    by_key = {s.key: s for s in _griv.systems()}
    for key in keys:
        s = by_key[key]
        for name in s.columns:
            added.append(name)
            if orthometric and name == f"{key}_h":
                added.append(f"{key}_H")
        if s.kind == "mgrs":
            text.add(s.columns[0])
    return Plan(source, code, c1, c2, h, tuple(keys), tuple(added), frozenset(text))


def _base(df, p, keep):
    """The input's columns the result keeps: all of them (but those the
    conversion replaces), or only the code."""
    if keep:
        return [c for c in df.columns if c not in p.added]
    return [p.code] if p.code is not None and p.code not in p.added else []


def empty_result(meta, p, keep):
    """The result's empty frame (columns, dtypes, index type) from the plan
    alone: the meta of the Dask front end."""
    pd = _pandas()
    added = pd.DataFrame(
        {name: pd.Series([], dtype=object if name in p.text else "float64", index=meta.index[:0])
         for name in p.added},
        index=meta.index[:0])
    base = meta.iloc[:0][_base(meta, p, keep)]
    return pd.concat([base, added], axis=1)


def _numbers(series):
    """float64 values of a column (a view when it already is float64) and the
    rows whose text is not a number."""
    pd = _pandas()
    if pd.api.types.is_numeric_dtype(series.dtype) and not pd.api.types.is_bool_dtype(series.dtype):
        return series.to_numpy(dtype="float64", na_value=np.nan), None
    values = pd.to_numeric(series, errors="coerce").to_numpy(dtype="float64", na_value=np.nan)
    bad = np.isnan(values) & series.notna().to_numpy()
    return values, (bad if bad.any() else None)


def _refs(series):
    """MGRS references as str (a missing one reads "None", "nan" or "<NA>":
    unusable, so a bad row)."""
    return np.asarray(series.to_numpy(dtype=object), dtype=str)


def _texts(series):
    """A column's values as text for the intake: a missing value is ""."""
    return ["" if v is None or (isinstance(v, float) and np.isnan(v)) else str(v)
            for v in series.to_numpy(dtype=object)]


def convert_frame(df, from_, to=None, columns=None, profile="exact", keep=True, *,
                  errors="raise", mgrs_digits=5, threads=None, axes=None, geoid=None,
                  height="ellipsoidal"):
    """Converts the points of a pandas DataFrame and returns a new DataFrame
    with the input's index and columns followed by the converted columns, named
    as griv convert names them (<key>_lat/_lon/_h, <key>_e/_n/_h/_conv/_k,
    <key>_x/_y/_h, <key> for MGRS text; float64, MGRS text object).

    df: the frame (any index; it is kept, and the input is not changed).
    from_: the source system (key, "EPSG:nnnn" or menu letter).
    to: the target systems: None (every system), a name, a comma-separated
    string of names or a list of names.
    columns: where the points are, by griv convert's rules. None: the columns
    by their names as griv convert finds them in a header (griv's own output
    columns such as "wgs84_lat", then lat/lon, x/y, est/nord, easting/northing,
    quota/h, code/id/name ...; case ignored; any number of columns), else code,
    first and second coordinate and an optional height (for an MGRS source
    code, reference, optional height), in that order. Else a
    list of column labels [code,]first,second[,height] (for MGRS
    [code,]reference[,height]; None leaves the code or height out), or
    griv convert's --columns text: "id,lat,lon,quota" by name (case and blanks
    around ignored) or "1,3,2" by 1-based position. Coordinates in the source's
    order and units (see convert). A missing height (no height column, or NaN)
    means none: the targets' heights are NaN there.
    profile: "exact" (default) or "classic", as in convert.
    keep: True keeps every input column; False keeps only the code column.
    errors: a bad row (a coordinate that is missing, not a number, beyond its
    range; a height that is text but not a number; an unusable MGRS reference)
    raises ValueError naming its index label with "raise", or holds NaN (and ""
    for MGRS text) with "nan", the other rows converted.
    mgrs_digits: digits per coordinate of MGRS references, 1 to 5.
    threads: as in convert (None: every processor).
    axes: a cadastral source's columns named x and y: None or "cadastral" (x
    is the cadastral X, north), "gis" (x is east), as griv convert --axes.
    Text columns (object dtype) are read as griv convert reads a table's
    fields: a decimal comma, degrees, minutes and seconds by their marks.
    A bad row raises griv.FieldError (a ValueError) with .index, .position and
    .field.
    geoid: a griv.Geoid, a model's path or "egm96": each system but MGRS also
    gets <key>_H, the height above the geoid, after <key>_h (as griv convert
    --geoid); a row outside the model is a bad row.
    height: "ellipsoidal" (default) or "orthometric": the height column is
    above the geoid (as --height orthometric; needs geoid).
    A converted column with the name of an input column replaces it.

    The input is read without copying its float64 columns; the result is built
    by one copy of the kept columns and one of the converted ones.

    >>> import pandas as pd, griv
    >>> df = pd.DataFrame({"code": ["P1", "P2"], "lat": [43.5, 42.76],
    ...                    "lon": [11.25, 12.5], "h": [100.0, float("nan")]},
    ...                   index=[10, 20])
    >>> out = griv.convert_frame(df, "wgs84", to="gb-west,mgrs-wgs84")
    >>> list(out.columns)
    ['code', 'lat', 'lon', 'h', 'gb-west_e', 'gb-west_n', 'gb-west_h', 'gb-west_conv', 'gb-west_k', 'mgrs-wgs84']
    >>> round(out.loc[10, "gb-west_e"], 3), round(out.loc[10, "gb-west_n"], 3)
    (1681932.707, 4818816.862)
    >>> out.loc[20, "mgrs-wgs84"], out.loc[20, "gb-west_h"]
    ('33TTH9543237194', nan)
    """
    pd = _pandas()
    if not isinstance(df, pd.DataFrame):
        raise TypeError(f"convert_frame takes a pandas DataFrame, not {type(df).__name__}")
    if errors not in ("raise", "nan"):
        raise ValueError(f'errors must be "raise" or "nan", not "{errors}"')
    p = plan(df.columns, from_, to, columns, axes, orthometric=geoid is not None)
    mgrs = p.source.kind == "mgrs"
    n = len(df)

    bad = np.zeros(n, dtype=bool)
    why = {}

    def note(rows, column, reason):
        if rows is not None:
            for i in np.flatnonzero(rows & ~bad)[:1]:
                why[int(i)] = f"column {column!r}: {reason}"
                field_of[int(i)] = column
            bad[rows] = True

    field_of = {}
    pd_types = pd.api.types
    text = not mgrs and any(
        not (pd_types.is_numeric_dtype(df[c].dtype) and not pd_types.is_bool_dtype(df[c].dtype))
        for c in (p.c1, p.c2, p.h) if c is not None)
    if mgrs:
        c1 = _refs(df[p.c1])
        c2 = None
    elif text:
        # Text fields: read by the intake, as griv convert reads them.
        h_texts = [] if p.h is None else _texts(df[p.h])
        c1, c2, h_read, first_bad, _dms = _griv._read_points(
            p.source.key, _texts(df[p.c1]), _texts(df[p.c2]), h_texts, "", True)
        bad |= np.isnan(c1) | np.isnan(c2)
        if p.h is not None:
            bad |= np.isnan(h_read) & np.array([t != "" for t in h_texts], dtype=bool)
        if first_bad is not None:
            row, field, reason = first_bad
            label = (p.c1, p.c2, p.h)[field - 1]
            why[int(row)] = f"column {label!r}: {reason}"
            field_of[int(row)] = label
    else:
        c1, rows1 = _numbers(df[p.c1])
        c2, rows2 = _numbers(df[p.c2])
        note(rows1, p.c1, "not a number")
        note(rows2, p.c2, "not a number")
    if text:
        h = np.nan if p.h is None else h_read
    elif p.h is None:
        h = np.nan
    else:
        h, rows_h = _numbers(df[p.h])
        note(rows_h, p.h, "height: not a number")

    if bad.any():
        if errors == "raise":
            first = min(why) if why else int(np.flatnonzero(bad)[0])
            reason = why.get(first, "not a number")
            raise FieldError(f"row {df.index[first]!r} (position {first}): {reason}",
                             df.index[first], first, field_of.get(first), reason)
        # The conversion blanks these rows: their first coordinate made unusable.
        c1 = np.where(bad, "" if mgrs else np.nan, c1)

    try:
        out = _griv.convert_all(p.source.key, c1, c2, h, targets=list(p.targets),
                                mgrs_digits=mgrs_digits, errors=errors, profile=profile,
                                threads=threads, geoid=geoid, height=height)
    except GrivError as e:
        if e.position is None:
            raise
        # The same class, the row named by its index label.
        first = int(e.position)
        field = {1: p.c1, 2: p.c2, 3: p.h}.get(e.field, p.c1)
        raise type(e)(f"row {df.index[first]!r} (position {first}): {e.reason}",
                      df.index[first], first, field, e.reason) from None

    added = pd.DataFrame(
        {name: (values.astype(object) if name in p.text else values) for name, values in out.items()},
        index=df.index, columns=list(p.added))
    kept = _base(df, p, keep)
    # One copy of the kept columns (selecting some copies them already); the
    # converted columns are not copied again by concat.
    base = df.copy() if len(kept) == len(df.columns) else df[kept]
    return pd.concat([base, added], axis=1, copy=False)


def control_points(points, system, columns=None, axes=None):
    """griv.fit's points of one system: a pandas DataFrame read through the
    intake as convert_frame reads one (its columns by name or by `columns`,
    its fields by griv convert's rules, the code column or else the index
    as the codes) into rows (code, c1, c2[, h]); anything else as it is."""
    try:
        pd = _pandas()
    except ImportError:  # pragma: no cover - without pandas no frame is given
        return points
    if not isinstance(points, pd.DataFrame):
        return points
    p = plan(points.columns, system, system, columns, axes)
    if p.source.kind == "mgrs":
        raise ValueError("griv.fit takes no MGRS system")
    h_texts = [] if p.h is None else _texts(points[p.h])
    c1, c2, h, first_bad, _dms = _griv._read_points(
        p.source.key, _texts(points[p.c1]), _texts(points[p.c2]), h_texts, "", False)
    if first_bad is not None:
        row, field, reason = first_bad
        label = (p.c1, p.c2, p.h)[field - 1]
        raise FieldError(f"row {points.index[row]!r} (position {row}): column {label!r}: {reason}",
                         points.index[row], row, label, reason)
    codes = points.index if p.code is None else points[p.code]
    return [(str(code), c1[i], c2[i]) if np.isnan(h[i]) else (str(code), c1[i], c2[i], h[i])
            for i, code in enumerate(codes)]


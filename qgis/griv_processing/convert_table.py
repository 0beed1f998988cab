"""Convert point table: a table's rows (CSV, XLSX, any layer QGIS reads) with
coordinate columns chosen as fields, through griv.convert_frame, to a point
layer and/or a table with griv's columns."""
import math

from qgis.core import (
    QgsFeature,
    QgsFeatureSink,
    QgsField,
    QgsFields,
    QgsGeometry,
    QgsPoint,
    QgsProcessing,
    QgsProcessingException,
    QgsProcessingOutputNumber,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFeatureSink,
    QgsProcessingParameterFeatureSource,
    QgsProcessingParameterField,
    QgsProcessingParameterFile,
    QgsWkbTypes,
)
from qgis.PyQt.QtCore import QVariant

import griv

from .common import (
    PROFILES,
    GrivAlgorithm,
    crs_of_system,
    from_griv,
    numeric_systems,
    system,
    system_label,
    tr,
)


def plain(value):
    """A field's value as pandas takes it: None for QGIS's NULL."""
    if value is None or (hasattr(value, "isNull") and value.isNull()):
        return None
    # A blank cell of a text table (CSV fields are text) holds no value.
    if isinstance(value, str) and not value.strip():
        return None
    return value


class ConvertPointTable(GrivAlgorithm):
    _id = "convertpointtable"
    _names = ("Convert point table", "Converti tabella di punti")
    _help = (
        "Converts the points of a table (CSV, XLSX, ODS or any layer QGIS reads, with or without "
        "geometry) whose coordinates are in fields: the first and second coordinate in the source "
        "system's own order and units (latitude, longitude in decimal degrees; easting, northing "
        "in metres; a cadastral system's X north, Y east in metres), an optional ellipsoidal "
        "height in metres and an optional code. The rows go through griv.convert_frame, the same "
        "conversion as 'griv convert': the outputs hold the input's fields followed by griv's "
        "columns for every target system (<key>_e, _n, _h, _conv, _k; <key>_lat, _lon, _h; "
        "<key>_x, _y, _h; <key> for MGRS).\n"
        "Outputs: a point layer in the first target system (its exact CRS) and/or a table. A row "
        "that cannot be converted is named in the log with its reason and left out.\n"
        "Accuracy: as 'griv convert' (nanometre projections, griv's seven-parameter datum "
        "shifts).",
        "Converte i punti di una tabella (CSV, XLSX, ODS o qualsiasi layer letto da QGIS, con o "
        "senza geometria) con le coordinate in campi: prima e seconda coordinata nell'ordine e "
        "nelle unità del sistema di partenza (latitudine, longitudine in gradi decimali; est, "
        "nord in metri; X nord, Y est in metri per un sistema catastale), una quota ellissoidica "
        "facoltativa in metri e un codice facoltativo. Le righe passano da griv.convert_frame, la "
        "stessa conversione di 'griv convert': le uscite hanno i campi di ingresso seguiti dalle "
        "colonne di griv per ogni sistema di arrivo.\n"
        "Uscite: un layer di punti nel primo sistema di arrivo (con il suo SR esatto) e/o una "
        "tabella. Una riga non convertibile è riportata nel log con il motivo ed esclusa.\n"
        "Accuratezza: come 'griv convert'.")

    def initAlgorithm(self, config=None):  # noqa: N802
        sources = numeric_systems()
        self.addParameter(QgsProcessingParameterFeatureSource(
            "INPUT", tr("Point table", "Tabella di punti"), [QgsProcessing.TypeVector]))
        self.addParameter(QgsProcessingParameterEnum(
            "SOURCE_SYSTEM", tr("Source system", "Sistema di partenza"),
            [system_label(s) for s in sources], defaultValue=0))
        self.addParameter(QgsProcessingParameterField(
            "CODE_FIELD", tr("Code field (optional)", "Campo del codice (facoltativo)"),
            parentLayerParameterName="INPUT", optional=True))
        self.addParameter(QgsProcessingParameterField(
            "C1_FIELD", tr("First coordinate (latitude, easting or cadastral X)",
                           "Prima coordinata (latitudine, est o X catastale)"),
            parentLayerParameterName="INPUT"))
        self.addParameter(QgsProcessingParameterField(
            "C2_FIELD", tr("Second coordinate (longitude, northing or cadastral Y)",
                           "Seconda coordinata (longitudine, nord o Y catastale)"),
            parentLayerParameterName="INPUT"))
        self.addParameter(QgsProcessingParameterField(
            "H_FIELD", tr("Height, m (optional)", "Quota, m (facoltativa)"),
            parentLayerParameterName="INPUT", optional=True))
        self.addParameter(QgsProcessingParameterEnum(
            "TARGET_SYSTEMS", tr("Target systems (the first gives the points' CRS)",
                                 "Sistemi di arrivo (il primo dà lo SR dei punti)"),
            [system_label(s) for s in griv.systems()], allowMultiple=True))
        self.addParameter(QgsProcessingParameterEnum(
            "PROFILE", tr("Profile", "Profilo"), PROFILES, defaultValue=0))
        if hasattr(griv, "Geoid"):
            self.addParameter(QgsProcessingParameterFile(
                "GEOID", tr("Geoid model (every target also gets <key>_H), optional",
                            "Modello di geoide (ogni sistema riceve anche <chiave>_H), facoltativo"),
                optional=True))
            self.addParameter(QgsProcessingParameterEnum(
                "HEIGHT", tr("The heights read are", "Le quote lette sono"),
                ["ellipsoidal", "orthometric"], defaultValue=0))
        self.addParameter(QgsProcessingParameterFeatureSink(
            "OUTPUT_POINTS", tr("Converted points", "Punti convertiti"),
            QgsProcessing.TypeVectorPoint, optional=True, createByDefault=True))
        self.addParameter(QgsProcessingParameterFeatureSink(
            "OUTPUT_TABLE", tr("Converted table", "Tabella convertita"),
            QgsProcessing.TypeVector, optional=True, createByDefault=False))
        self.addOutput(QgsProcessingOutputNumber("CONVERTED", tr("Rows converted",
                                                                 "Righe convertite")))
        self.addOutput(QgsProcessingOutputNumber("REJECTED", tr("Rows rejected",
                                                                "Righe scartate")))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        import pandas as pd

        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, "INPUT"))
        from_key = numeric_systems()[self.parameterAsEnum(parameters, "SOURCE_SYSTEM", context)].key
        all_systems = griv.systems()
        targets = [all_systems[i].key
                   for i in self.parameterAsEnums(parameters, "TARGET_SYSTEMS", context)]
        if not targets:
            raise QgsProcessingException(tr("choose at least one target system",
                                            "scegliere almeno un sistema di arrivo"))
        profile = PROFILES[self.parameterAsEnum(parameters, "PROFILE", context)]
        field = {k: (self.parameterAsFields(parameters, k, context) or [None])[0]
                 for k in ("CODE_FIELD", "C1_FIELD", "C2_FIELD", "H_FIELD")}

        features = list(source.getFeatures())
        ids = [f.id() for f in features]
        # The frame's columns are the fields' own names, which griv's reasons
        # name; without a code field the feature id is the code.
        code = field["CODE_FIELD"] or "fid"
        layout = [code, field["C1_FIELD"], field["C2_FIELD"]]
        if field["H_FIELD"]:
            layout.append(field["H_FIELD"])
        if len(set(layout)) != len(layout):
            raise QgsProcessingException(tr("one field chosen for two roles",
                                            "uno stesso campo scelto per due ruoli"))
        columns = {name: [plain(f[name]) for f in features] for name in layout[1:]}
        columns[code] = ([plain(f[code]) for f in features] if field["CODE_FIELD"] else ids)
        frame = pd.DataFrame({name: columns[name] for name in layout}, index=ids)
        feedback.setProgress(10)
        heights = {}
        if hasattr(griv, "Geoid"):
            model = self.parameterAsFile(parameters, "GEOID", context)
            height = ["ellipsoidal", "orthometric"][self.parameterAsEnum(parameters, "HEIGHT",
                                                                         context)]
            if model:
                import os

                try:
                    heights = {"geoid": griv.Geoid(model if model == "egm96"
                                                   else os.path.abspath(model)),
                               "height": height}
                except ValueError as e:
                    raise QgsProcessingException(f"{model}: {e}")
            elif height == "orthometric":
                raise QgsProcessingException(tr(
                    "heights above the geoid need a geoid model",
                    "le quote sul geoide richiedono un modello di geoide"))
        try:
            out = griv.convert_frame(frame, from_key, targets, columns=layout, profile=profile,
                                     keep=False, errors="nan", **heights)
        except ValueError as e:
            raise QgsProcessingException(str(e))
        feedback.setProgress(60)
        added = [c for c in out.columns if c != code]
        first = system(targets[0])
        c1_name, c2_name = first.columns[0], first.columns[1] if first.kind != "mgrs" else None

        # A row is rejected when its first target came out empty; the reason
        # is griv's own, from the row converted alone.
        def usable(i):
            v = out.iloc[i][first.columns[0]]
            return v != "" if first.kind == "mgrs" else not math.isnan(v)

        fields = QgsFields(source.fields())
        # GIS formats compare field names without case: griv's <key>_H (above
        # the geoid) beside <key>_h (ellipsoidal) is written <key>_H_geoid.
        lower = [n.lower() for n in added]
        names = {n: (n + "_geoid" if n.endswith("_H") and lower.count(n.lower()) > 1 else n)
                 for n in added}
        if any(names[n] != n for n in added):
            feedback.pushInfo(tr("heights above the geoid: fields <key>_H_geoid (GIS formats "
                                 "do not tell <key>_H from <key>_h)",
                                 "quote sul geoide: campi <chiave>_H_geoid (i formati GIS non "
                                 "distinguono <chiave>_H da <chiave>_h)"))
        for name in added:
            text = out[name].dtype == object
            fields.append(QgsField(names[name], QVariant.String if text else QVariant.Double))
        point_crs = None if first.kind == "mgrs" else crs_of_system(first.key)
        sinks = []
        if parameters.get("OUTPUT_POINTS") is not None:
            if point_crs is None:
                raise QgsProcessingException(tr(
                    "the first target is MGRS: points need a system of numbers",
                    "il primo sistema di arrivo è MGRS: i punti richiedono coordinate numeriche"))
            wkb = QgsWkbTypes.PointZ if field["H_FIELD"] else QgsWkbTypes.Point
            sink, dest = self.parameterAsSink(parameters, "OUTPUT_POINTS", context, fields, wkb,
                                              point_crs)
            if sink is not None:
                sinks.append(("OUTPUT_POINTS", sink, dest, True))
        if parameters.get("OUTPUT_TABLE") is not None:
            from qgis.core import QgsCoordinateReferenceSystem

            sink, dest = self.parameterAsSink(parameters, "OUTPUT_TABLE", context, fields,
                                              QgsWkbTypes.NoGeometry,
                                              QgsCoordinateReferenceSystem())
            if sink is not None:
                sinks.append(("OUTPUT_TABLE", sink, dest, False))

        converted = rejected = 0
        for i, feature in enumerate(features):
            if feedback.isCanceled():
                break
            if not usable(i):
                rejected += 1
                try:
                    griv.convert_frame(frame.iloc[[i]], from_key, targets, columns=layout,
                                       profile=profile, keep=False, errors="raise", **heights)
                    reason = tr("not converted", "non convertita")
                except griv.GrivError as e:
                    # The reason alone ("column 'lon': not a number"), by
                    # the error's own field, not cut out of its message.
                    reason = e.reason
                except ValueError as e:
                    reason = str(e)
                feedback.reportError(f"{source.sourceName()}:{feature.id()}: {reason}")
                continue
            row = out.iloc[i]
            attributes = list(feature.attributes()) + [
                (str(row[n]) if out[n].dtype == object else
                 (None if math.isnan(row[n]) else float(row[n]))) for n in added]
            for _, sink, _, with_point in sinks:
                made = QgsFeature(fields)
                made.setAttributes(attributes)
                if with_point:
                    x, y = from_griv(first.kind, float(row[c1_name]), float(row[c2_name]))
                    if field["H_FIELD"]:
                        hv = float(row[first.columns[2]])
                        made.setGeometry(QgsGeometry(QgsPoint(x, y, 0.0 if math.isnan(hv) else hv)))
                    else:
                        made.setGeometry(QgsGeometry(QgsPoint(x, y)))
                sink.addFeature(made, QgsFeatureSink.FastInsert)
            converted += 1
            feedback.setProgress(60 + int(40 * (i + 1) / max(1, len(features))))
        feedback.pushInfo(tr(f"{converted} rows converted, {rejected} rejected",
                             f"{converted} righe convertite, {rejected} scartate"))
        result = {"CONVERTED": converted, "REJECTED": rejected}
        for key, _, dest, _ in sinks:
            result[key] = dest
        return result

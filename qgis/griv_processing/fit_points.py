"""Fit control points: griv.fit on two lists of the same points (layers or
tables, joined by a code field); the fit file, the residuals as a point
layer and the report as HTML."""
import math

from qgis.core import (
    QgsFeature,
    QgsFeatureSink,
    QgsField,
    QgsFields,
    QgsGeometry,
    QgsPointXY,
    QgsProcessing,
    QgsProcessingException,
    QgsProcessingOutputNumber,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFeatureSink,
    QgsProcessingParameterFeatureSource,
    QgsProcessingParameterField,
    QgsProcessingParameterFileDestination,
    QgsProcessingParameterNumber,
    QgsProcessingParameterString,
    QgsWkbTypes,
)
from qgis.PyQt.QtCore import QVariant

import griv

from .common import (
    GrivAlgorithm,
    crs_of_system,
    from_griv,
    italian,
    numeric_systems,
    system,
    system_label,
    system_of_crs,
    to_griv,
    tr,
)

MODELS = ["rigid", "similarity", "affine", "helmert7"]
VERTICALS = ["none", "offset", "plane"]
LANGUAGES = ["en", "it"]


def number(value, what, code):
    try:
        v = float(value)
    except (TypeError, ValueError):
        raise QgsProcessingException(f"point {code}: {what} {value!r} is not a number")
    return v


class FitControlPoints(GrivAlgorithm):
    _id = "fitcontrolpoints"
    _names = ("Fit control points", "Adatta punti di appoggio")
    _help = (
        "Fits a correction of griv's conversion from a source system to a target system on "
        "control points known in both (griv.fit, as 'griv fit'): two layers or tables of the same "
        "points joined by a code field. Coordinates come from the chosen fields in each system's "
        "own order and units (latitude, longitude in degrees; easting, northing in metres; a "
        "cadastral X north, Y east), or from the point geometry when the fields are left empty; "
        "heights (m) from a height field.\n"
        "Models: rigid (tE, tN, rotation), similarity (+ scale, ppm), affine, helmert7 "
        "(geographic targets); vertical: none, offset, plane.\n"
        "Outputs: the fit file (the same bytes as 'griv fit -o', for 'Convert layer' and "
        "'griv convert --fit'), the residuals (known minus fitted, metres, with the leave-one-out "
        "values, the flag of a point beyond the tolerance, Baarda's w1, w2, w3 of E, N, H, the "
        "outlier's and the check point's marks) as points at the known target "
        "positions and, if asked, as arrows from each point along its residual (times the "
        "arrow scale), and the report of 'griv fit --report' (an HTML page that prints on A4: "
        "parameters with their sd, sigma0, the global test, Baarda's w-tests, the residuals, "
        "the correlations and the picture of the residuals), in English or Italian.\n"
        "Statistics (as 'griv fit'): the a priori sd (m) of a horizontal coordinate (helmert7: "
        "of a geocentric one) and of a height, for the global test (chi-square at 95 %) and the "
        "w-tests; empty: the data's own sigma0; the height's empty: the horizontal one "
        "(--sigma M[,MH]). Alpha: the significance of each w-test (0.001: |w| > 3.29). "
        "Excluded codes (comma-separated, --exclude): points left out of the fit, kept as check "
        "points with their residuals against it.",
        "Adatta una correzione della conversione di griv da un sistema di partenza a uno di "
        "arrivo su punti di appoggio noti in entrambi (griv.fit, come 'griv fit'): due layer o "
        "tabelle degli stessi punti uniti da un campo codice. Le coordinate vengono dai campi "
        "scelti, nell'ordine e nelle unità di ciascun sistema, o dalla geometria dei punti se i "
        "campi sono vuoti; le quote (m) da un campo quota.\n"
        "Modelli: rigid, similarity, affine, helmert7; verticale: none, offset, plane.\n"
        "Uscite: il file di fit (gli stessi byte di 'griv fit -o'), i residui (noto meno "
        "adattato, metri, con i valori leave-one-out, il segnale dei punti oltre la tolleranza, i "
        "test w1, w2, w3 di Baarda su E, N, H e i segni di punto anomalo e di verifica) "
        "come punti nelle posizioni note di arrivo e, a richiesta, come frecce da ogni punto "
        "lungo il suo residuo (per la scala delle frecce), e il rapporto di 'griv fit --report' "
        "(una pagina HTML stampabile su A4: parametri con il loro s.q.m., sigma0, test globale, "
        "test w di Baarda, residui, correlazioni e disegno dei residui), in italiano o inglese.\n"
        "Statistica (come 'griv fit'): lo s.q.m. a priori (m) di una coordinata planimetrica "
        "(helmert7: geocentrica) e di una quota, per il test globale (chi quadro al 95 %) e i "
        "test w; vuoto: il sigma0 dei dati; quello della quota vuoto: lo stesso della "
        "planimetria (--sigma M[,MH]). Alfa: la significatività di ciascun test w (0.001: "
        "|w| > 3.29). Codici esclusi (separati da virgole, --exclude): punti lasciati fuori dal "
        "calcolo, tenuti come punti di verifica con i loro residui rispetto ad esso.")

    def initAlgorithm(self, config=None):  # noqa: N802
        labels = [tr("From the layer's CRS", "Dallo SR del layer")] + [
            system_label(s) for s in numeric_systems()]
        for side, en, it in (("SOURCE", "Source", "Partenza"), ("TARGET", "Target", "Arrivo")):
            self.addParameter(QgsProcessingParameterFeatureSource(
                f"{side}_POINTS", tr(f"{en} points", f"Punti di {it.lower()}"),
                [QgsProcessing.TypeVector]))
            self.addParameter(QgsProcessingParameterEnum(
                f"{side}_SYSTEM", tr(f"{en} system", f"Sistema di {it.lower()}"), labels,
                defaultValue=0))
            self.addParameter(QgsProcessingParameterField(
                f"{side}_CODE", tr(f"{en} code field", f"Campo codice ({it.lower()})"),
                parentLayerParameterName=f"{side}_POINTS"))
            for k, en_name, it_name in (("C1", "first coordinate", "prima coordinata"),
                                        ("C2", "second coordinate", "seconda coordinata"),
                                        ("H", "height", "quota")):
                self.addParameter(QgsProcessingParameterField(
                    f"{side}_{k}", tr(f"{en} {en_name} field (optional)",
                                      f"Campo {it_name} ({it.lower()}, facoltativo)"),
                    parentLayerParameterName=f"{side}_POINTS", optional=True))
        self.addParameter(QgsProcessingParameterEnum(
            "MODEL", tr("Model", "Modello"), MODELS, defaultValue=1))
        self.addParameter(QgsProcessingParameterEnum(
            "VERTICAL", tr("Vertical model", "Modello verticale"), VERTICALS, defaultValue=0))
        self.addParameter(QgsProcessingParameterNumber(
            "TOLERANCE", tr("Leave-one-out tolerance, m (empty: 3 sigma0)",
                            "Tolleranza leave-one-out, m (vuoto: 3 sigma0)"),
            QgsProcessingParameterNumber.Double, optional=True, minValue=0.0))
        self.addParameter(QgsProcessingParameterNumber(
            "SIGMA", tr("A priori sd of a horizontal coordinate, m (empty: the data's sigma0)",
                        "s.q.m. a priori di una coordinata planimetrica, m (vuoto: sigma0 dei "
                        "dati)"),
            QgsProcessingParameterNumber.Double, optional=True, minValue=0.0))
        self.addParameter(QgsProcessingParameterNumber(
            "VERTICAL_SIGMA", tr("A priori sd of a height, m (empty: the horizontal one)",
                                 "s.q.m. a priori di una quota, m (vuoto: quello planimetrico)"),
            QgsProcessingParameterNumber.Double, optional=True, minValue=0.0))
        self.addParameter(QgsProcessingParameterNumber(
            "ALPHA", tr("Significance of each w-test (0.001: |w| > 3.29)",
                        "Significatività di ciascun test w (0.001: |w| > 3.29)"),
            QgsProcessingParameterNumber.Double, defaultValue=0.001, minValue=1e-12,
            maxValue=0.5))
        self.addParameter(QgsProcessingParameterString(
            "EXCLUDE", tr("Codes left out of the fit, comma-separated (check points)",
                          "Codici esclusi dal calcolo, separati da virgole (punti di verifica)"),
            optional=True))
        self.addParameter(QgsProcessingParameterEnum(
            "LANGUAGE", tr("Language of the report", "Lingua del rapporto"),
            ["English", "Italiano"], defaultValue=1 if italian() else 0))
        self.addParameter(QgsProcessingParameterFileDestination(
            "FIT_FILE", tr("Fit file", "File di fit"), "JSON (*.json)"))
        self.addParameter(QgsProcessingParameterFeatureSink(
            "RESIDUALS", tr("Residuals", "Residui"), QgsProcessing.TypeVectorPoint,
            optional=True, createByDefault=True))
        self.addParameter(QgsProcessingParameterFeatureSink(
            "ARROWS", tr("Residual arrows", "Frecce dei residui"), QgsProcessing.TypeVectorLine,
            optional=True, createByDefault=False))
        self.addParameter(QgsProcessingParameterNumber(
            "ARROW_SCALE", tr("Arrow scale (1000: 1 cm is drawn 10 m long)",
                              "Scala delle frecce (1000: 1 cm è disegnato lungo 10 m)"),
            QgsProcessingParameterNumber.Double, defaultValue=1000.0, minValue=0.0))
        self.addParameter(QgsProcessingParameterFileDestination(
            "REPORT", tr("Report", "Rapporto"), "HTML (*.html)", optional=True,
            createByDefault=True))
        self.addOutput(QgsProcessingOutputNumber("SIGMA0", "sigma0 (m)"))

    def _points(self, parameters, context, side):
        source = self.parameterAsSource(parameters, f"{side}_POINTS", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, f"{side}_POINTS"))
        choice = self.parameterAsEnum(parameters, f"{side}_SYSTEM", context)
        if choice == 0:
            key = system_of_crs(source.sourceCrs())
            if key is None:
                raise QgsProcessingException(tr(
                    f"the {side.lower()} points' CRS is not a griv system: choose the system",
                    f"lo SR dei punti ({side.lower()}) non è un sistema griv: scegliere il sistema"))
        else:
            key = numeric_systems()[choice - 1].key
        name = {k: (self.parameterAsFields(parameters, f"{side}_{k}", context) or [None])[0]
                for k in ("CODE", "C1", "C2", "H")}
        kind = system(key).kind
        rows, known = [], {}
        for feature in source.getFeatures():
            code = str(feature[name["CODE"]])
            if name["C1"] and name["C2"]:
                c1 = number(feature[name["C1"]], "first coordinate", code)
                c2 = number(feature[name["C2"]], "second coordinate", code)
            else:
                g = feature.geometry()
                if g.isNull() or g.type() != QgsWkbTypes.PointGeometry or g.isMultipart():
                    raise QgsProcessingException(tr(
                        f"point {code}: no coordinate fields and no point geometry",
                        f"punto {code}: né campi di coordinate né geometria di punto"))
                p = g.asPoint()
                c1, c2 = to_griv(kind, p.x(), p.y())
            row = (code, c1, c2)
            if name["H"]:
                row += (number(feature[name["H"]], "height", code),)
            rows.append(row)
            known[code] = (c1, c2)
        return key, rows, known

    @staticmethod
    def _residual_fields():
        fields = QgsFields()
        fields.append(QgsField("code", QVariant.String))
        for n in ("de", "dn", "dh", "residual", "loo_de", "loo_dn", "loo_dh", "loo_residual"):
            fields.append(QgsField(n, QVariant.Double))
        fields.append(QgsField("flagged", QVariant.Bool))
        # Baarda's w of E, N, H (helmert7: X, Y, Z), the outlier's and the
        # check point's marks.
        for n in ("w1", "w2", "w3"):
            fields.append(QgsField(n, QVariant.Double))
        fields.append(QgsField("outlier", QVariant.Bool))
        fields.append(QgsField("check", QVariant.Bool))
        return fields

    @staticmethod
    def _residual_values(r):
        def num(v):
            return None if math.isnan(v) else float(v)

        return [r.code, num(r.de), num(r.dn), num(r.dh), num(math.hypot(r.de, r.dn)),
                num(r.loo_de), num(r.loo_dn), num(r.loo_dh),
                num(math.hypot(r.loo_de, r.loo_dn)), bool(r.flagged),
                *(num(w) for w in r.w), bool(r.outlier), bool(r.check)]

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        src_key, src_rows, _ = self._points(parameters, context, "SOURCE")
        dst_key, dst_rows, known = self._points(parameters, context, "TARGET")
        model = MODELS[self.parameterAsEnum(parameters, "MODEL", context)]
        vertical = VERTICALS[self.parameterAsEnum(parameters, "VERTICAL", context)]
        def optional(name):
            return (self.parameterAsDouble(parameters, name, context)
                    if parameters.get(name) not in (None, "") else None)

        tolerance = optional("TOLERANCE")
        # As griv fit --sigma M[,MH]: the height's a priori sd is the
        # horizontal one unless given; zero is "from the data".
        sigma = optional("SIGMA") or None
        vertical_sigma = optional("VERTICAL_SIGMA") or sigma
        alpha = self.parameterAsDouble(parameters, "ALPHA", context)
        exclude = [c.strip() for c in
                   (self.parameterAsString(parameters, "EXCLUDE", context) or "").split(",")
                   if c.strip()]
        lang = LANGUAGES[self.parameterAsEnum(parameters, "LANGUAGE", context)]
        try:
            fit = griv.fit(src_key, dst_key, src_rows, dst_rows, model, vertical, tolerance,
                           sigma=sigma, vertical_sigma=vertical_sigma, alpha=alpha,
                           exclude=exclude)
        except ValueError as e:
            raise QgsProcessingException(str(e))
        feedback.pushInfo(tr(
            f"Fit {src_key} -> {dst_key}, {model}, vertical {vertical}: sigma0 {fit.sigma0:.4f} m, "
            f"residual RMS {fit.rms:.4f} m, leave-one-out RMS {fit.loo_rms:.4f} m",
            f"Fit {src_key} -> {dst_key}, {model}, verticale {vertical}: sigma0 "
            f"{fit.sigma0:.4f} m, RMS dei residui {fit.rms:.4f} m, RMS leave-one-out "
            f"{fit.loo_rms:.4f} m"))
        for p in fit.parameters.values():
            feedback.pushInfo(f"  {p.name} = {p.value:.6f} +- {p.sd:.6f} {p.unit}")
        test = fit.global_test
        if test.get("made"):
            feedback.pushInfo(tr(
                f"Global test: {test['statistic']:.2f} against {test['critical']:.2f}: "
                f"{'passed' if test['passed'] else 'failed'}",
                f"Test globale: {test['statistic']:.2f} contro {test['critical']:.2f}: "
                f"{'superato' if test['passed'] else 'non superato'}"))
        for r in fit.residuals:
            if r.outlier:
                feedback.pushWarning(tr(
                    f"point {r.code}: w-test beyond {fit.w_critical:.2f} (outlier)",
                    f"punto {r.code}: test w oltre {fit.w_critical:.2f} (anomalo)"))
            if r.flagged:
                feedback.pushWarning(tr(
                    f"point {r.code}: leave-one-out residual beyond {fit.tolerance:.4f} m",
                    f"punto {r.code}: residuo leave-one-out oltre {fit.tolerance:.4f} m"))

        fit_path = self.parameterAsFileOutput(parameters, "FIT_FILE", context)
        with open(fit_path, "wb") as out:
            out.write(fit.to_json().encode("utf-8"))
        result = {"FIT_FILE": fit_path, "SIGMA0": fit.sigma0}

        fields = self._residual_fields()
        kind = system(dst_key).kind
        if parameters.get("RESIDUALS") is not None:
            sink, dest = self.parameterAsSink(parameters, "RESIDUALS", context, fields,
                                              QgsWkbTypes.Point, crs_of_system(dst_key))
            if sink is not None:
                for r in fit.residuals:
                    x, y = from_griv(kind, *known[r.code])
                    f = QgsFeature(fields)
                    f.setGeometry(QgsGeometry.fromPointXY(QgsPointXY(x, y)))
                    f.setAttributes(self._residual_values(r))
                    sink.addFeature(f, QgsFeatureSink.FastInsert)
                result["RESIDUALS"] = dest
        if parameters.get("ARROWS") is not None:
            scale = self.parameterAsDouble(parameters, "ARROW_SCALE", context)
            sink, dest = self.parameterAsSink(parameters, "ARROWS", context, fields,
                                              QgsWkbTypes.LineString, crs_of_system(dst_key))
            if sink is not None:
                for r in fit.residuals:
                    x, y = from_griv(kind, *known[r.code])
                    dx, dy = scale * r.de, scale * r.dn
                    if kind == "geographic":  # metres east, north as degrees, near enough
                        dy = math.degrees(dy / 6371000.0)
                        dx = math.degrees(dx / (6371000.0 * math.cos(math.radians(y))))
                    f = QgsFeature(fields)
                    f.setGeometry(QgsGeometry.fromPolylineXY([QgsPointXY(x, y),
                                                              QgsPointXY(x + dx, y + dy)]))
                    f.setAttributes(self._residual_values(r))
                    sink.addFeature(f, QgsFeatureSink.FastInsert)
                result["ARROWS"] = dest
        report = self.parameterAsFileOutput(parameters, "REPORT", context)
        if report:
            with open(report, "wb") as out:
                out.write(fit.report(lang, "html").encode("utf-8"))
            result["REPORT"] = report
        return result

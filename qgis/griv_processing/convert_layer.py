"""Convert layer: every vertex of a vector layer through griv's own
conversion, into a layer in the target system with its exact CRS and every
attribute."""
import numpy as np
from qgis.core import (
    QgsFeature,
    QgsFeatureSink,
    QgsProcessing,
    QgsProcessingException,
    QgsProcessingOutputNumber,
    QgsProcessingParameterBoolean,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFeatureSink,
    QgsProcessingParameterFeatureSource,
    QgsProcessingParameterFile,
)

import griv

from .common import (
    PROFILES,
    GrivAlgorithm,
    Plan,
    as_arrays,
    crs_of_system,
    from_griv,
    numeric_systems,
    system,
    system_label,
    system_of_crs,
    to_griv,
    tr,
)

FROM_LAYER = 0  # the source system's first choice: the layer's CRS
HEIGHTS = ["ellipsoidal", "orthometric"]  # Z above the ellipsoid, above the geoid


def convert_geometry(geometry, plan, source_kind, target_kind):
    """The geometry with every vertex converted (curves' control points too),
    in place; returns the number of vertices outside the source's area.
    ValueError with the first bad vertex's reason."""
    points = list(geometry.vertices())
    if not points:
        return 0
    is3d = geometry.constGet().is3D()
    x, y, z = as_arrays(points, is3d)
    c1, c2 = to_griv(source_kind, x, y)
    outside = int(np.count_nonzero(~np.asarray(griv.in_area(plan.source, c1, c2, z))))
    o1, o2, oh = plan.convert(c1, c2, z, has_z=is3d)
    ox, oy = from_griv(target_kind, o1, o2)
    for i, p in enumerate(points):
        p.setX(float(ox[i]))
        p.setY(float(oy[i]))
        if is3d:
            p.setZ(float(oh[i]))
        if not geometry.moveVertex(p, i):
            raise ValueError(f"vertex {i} cannot be written back")
    return outside


def reason_of(error):
    """griv's reason without the index of the point in the array."""
    text = str(error)
    if text.startswith("point ") and ": " in text:
        return text.split(": ", 1)[1]
    return text


class ConvertLayer(GrivAlgorithm):
    _id = "convertlayer"
    _names = ("Convert layer", "Converti layer")
    _help = (
        "Converts every vertex of a vector layer (points, lines, polygons, their multi and curve "
        "forms) from a griv system to another with griv's own conversion, exactly as "
        "'griv convert' converts a GIS file, and writes a layer in the target system with its "
        "exact CRS (the EPSG code where it has one, griv's WKT otherwise) and every attribute.\n"
        "Source system: the layer's CRS when griv recognises it (its EPSG code, or a CRS added by "
        "'Add GRIV systems to QGIS'), or one chosen from the list.\n"
        "Units: the systems' own (degrees for geographic systems, metres otherwise); geometries "
        "without Z are converted at height 0, those with Z get the target datum's ellipsoidal "
        "heights.\n"
        "Accuracy: the projections to nanometres (exact profile) or the dialogue's formulas "
        "(classic); the datum shifts are griv's fixed seven-parameter sets (metre level), an NTv2 "
        "grid (its own accuracy, centimetres) or a fit file from 'Fit control points' "
        "(centimetres where the control points are). The log states which one was used.\n"
        "A feature that cannot be converted is left out and named in the log with its id and "
        "reason.",
        "Converte ogni vertice di un layer vettoriale (punti, linee, poligoni, multi e curve) da "
        "un sistema griv a un altro con la conversione di griv, esattamente come 'griv convert' "
        "converte un file GIS, e scrive un layer nel sistema di arrivo con il suo SR esatto "
        "(codice EPSG se esiste, altrimenti il WKT di griv) e tutti gli attributi.\n"
        "Sistema di partenza: lo SR del layer quando griv lo riconosce (codice EPSG, o uno SR "
        "aggiunto da 'Aggiungi i sistemi GRIV a QGIS'), oppure uno scelto dall'elenco.\n"
        "Unità: quelle dei sistemi (gradi per i geografici, metri per gli altri); le geometrie "
        "senza Z sono convertite a quota 0, quelle con Z ricevono le quote ellissoidiche del "
        "datum di arrivo.\n"
        "Accuratezza: proiezioni al nanometro (profilo exact) o formule del dialogo (classic); "
        "cambi di datum con i sette parametri fissi di griv (livello del metro), un grigliato "
        "NTv2 (centimetri) o un fit di 'Adatta punti di appoggio' (centimetri vicino ai punti). "
        "Il log dice quale è stato usato.\n"
        "Un elemento non convertibile è escluso e riportato nel log con id e motivo.")

    def initAlgorithm(self, config=None):  # noqa: N802
        systems = numeric_systems()
        labels = [system_label(s) for s in systems]
        self.addParameter(QgsProcessingParameterFeatureSource(
            "INPUT", tr("Input layer", "Layer di ingresso"), [QgsProcessing.TypeVector]))
        self.addParameter(QgsProcessingParameterEnum(
            "SOURCE_SYSTEM", tr("Source system", "Sistema di partenza"),
            [tr("From the layer's CRS", "Dallo SR del layer")] + labels, defaultValue=FROM_LAYER))
        keys = [s.key for s in systems]
        self.addParameter(QgsProcessingParameterEnum(
            "TARGET_SYSTEM", tr("Target system", "Sistema di arrivo"), labels,
            defaultValue=keys.index("rdn2008-utm32") if "rdn2008-utm32" in keys else 0))
        self.addParameter(QgsProcessingParameterEnum(
            "PROFILE", tr("Profile", "Profilo"), PROFILES, defaultValue=0))
        self.addParameter(QgsProcessingParameterFile(
            "GRID", tr("NTv2 grid (.gsb), optional", "Grigliato NTv2 (.gsb), facoltativo"),
            extension="gsb", optional=True))
        self.addParameter(QgsProcessingParameterBoolean(
            "GRID_FALLBACK", tr("Outside the grid: the seven parameters (else rejected)",
                                "Fuori dal grigliato: i sette parametri (altrimenti scartati)"),
            defaultValue=False))
        self.addParameter(QgsProcessingParameterFile(
            "FIT", tr("Fit file (griv fit -o), optional", "File di fit (griv fit -o), facoltativo"),
            extension="json", optional=True))
        if hasattr(griv, "Geoid"):
            self.addParameter(QgsProcessingParameterFile(
                "GEOID", tr("Geoid model (GTX, GeoTIFF, ISG, ESRI ASCII), optional",
                            "Modello di geoide (GTX, GeoTIFF, ISG, ESRI ASCII), facoltativo"),
                optional=True))
            self.addParameter(QgsProcessingParameterEnum(
                "SOURCE_Z", tr("The layer's Z is", "La Z del layer è"), HEIGHTS, defaultValue=0))
            self.addParameter(QgsProcessingParameterEnum(
                "OUTPUT_Z", tr("The output's Z is", "La Z in uscita è"), HEIGHTS, defaultValue=0))
        self.addParameter(QgsProcessingParameterFeatureSink(
            "OUTPUT", tr("Converted layer", "Layer convertito")))
        self.addOutput(QgsProcessingOutputNumber("CONVERTED", tr("Features converted",
                                                                 "Elementi convertiti")))
        self.addOutput(QgsProcessingOutputNumber("REJECTED", tr("Features rejected",
                                                                "Elementi scartati")))

    def _heights(self, parameters, context):
        """The geoid model and what the Z read and written are."""
        if not hasattr(griv, "Geoid"):
            return "", "ellipsoidal", "ellipsoidal"
        return (self.parameterAsFile(parameters, "GEOID", context),
                HEIGHTS[self.parameterAsEnum(parameters, "SOURCE_Z", context)],
                HEIGHTS[self.parameterAsEnum(parameters, "OUTPUT_Z", context)])

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        systems = numeric_systems()
        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, "INPUT"))
        declared = system_of_crs(source.sourceCrs())
        choice = self.parameterAsEnum(parameters, "SOURCE_SYSTEM", context)
        if choice == FROM_LAYER:
            if declared is None:
                raise QgsProcessingException(tr(
                    f"the layer's CRS ({source.sourceCrs().authid() or 'none'}) is not a griv "
                    f"system: choose the source system",
                    f"lo SR del layer ({source.sourceCrs().authid() or 'nessuno'}) non è un "
                    f"sistema griv: scegliere il sistema di partenza"))
            from_key = declared
        else:
            from_key = systems[choice - 1].key
            if declared and declared != from_key:
                feedback.pushWarning(tr(
                    f"the layer declares {declared}; read as {from_key}",
                    f"il layer dichiara {declared}; letto come {from_key}"))
        to_key = systems[self.parameterAsEnum(parameters, "TARGET_SYSTEM", context)].key
        profile = PROFILES[self.parameterAsEnum(parameters, "PROFILE", context)]
        plan = Plan(from_key, to_key, profile,
                    self.parameterAsFile(parameters, "GRID", context),
                    self.parameterAsFile(parameters, "FIT", context),
                    self.parameterAsBoolean(parameters, "GRID_FALLBACK", context),
                    *self._heights(parameters, context))
        for w in plan.warnings:
            feedback.pushWarning(w)
        feedback.pushInfo(plan.describe())
        target_crs = crs_of_system(to_key)
        feedback.pushInfo(tr(f"Output CRS: {target_crs.authid() or 'griv WKT of ' + to_key}",
                             f"SR di uscita: {target_crs.authid() or 'WKT griv di ' + to_key}"))

        sink, dest_id = self.parameterAsSink(parameters, "OUTPUT", context, source.fields(),
                                             source.wkbType(), target_crs)
        if sink is None:
            raise QgsProcessingException(self.invalidSinkError(parameters, "OUTPUT"))
        source_kind, target_kind = system(from_key).kind, system(to_key).kind
        total = source.featureCount()
        step = 100.0 / total if total > 0 else 0
        converted = rejected = outside = 0
        name = source.sourceName()
        for i, feature in enumerate(source.getFeatures()):
            if feedback.isCanceled():
                break
            out = QgsFeature(feature)
            geometry = out.geometry()
            if not geometry.isNull() and not geometry.isEmpty():
                try:
                    n = convert_geometry(geometry, plan, source_kind, target_kind)
                except ValueError as e:
                    rejected += 1
                    feedback.reportError(f"{name}:{feature.id()}: {reason_of(e)}")
                    continue
                outside += n > 0
                out.setGeometry(geometry)
            if not sink.addFeature(out, QgsFeatureSink.FastInsert):
                raise QgsProcessingException(self.writeFeatureError(sink, parameters, "OUTPUT"))
            converted += 1
            feedback.setProgress(int((i + 1) * step))
        note = tr(f"; {outside} with vertices outside {from_key}'s area",
                  f"; {outside} con vertici fuori dall'area di {from_key}") if outside else ""
        feedback.pushInfo(tr(f"{converted} features converted, {rejected} rejected{note}",
                             f"{converted} elementi convertiti, {rejected} scartati{note}"))
        return {"OUTPUT": dest_id, "CONVERTED": converted, "REJECTED": rejected}

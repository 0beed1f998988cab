"""Add GRIV systems to QGIS: every griv system without an EPSG code (the
cadastral Cassini-Soldner origins, the Bessel datums, the user-defined
systems of a systems file) as a QGIS custom CRS from griv's WKT, so that
QGIS's own reprojection reproduces griv."""
from qgis.core import (
    Qgis,
    QgsApplication,
    QgsCoordinateReferenceSystem,
    QgsProcessingException,
    QgsProcessingOutputNumber,
    QgsProcessingOutputString,
    QgsProcessingParameterFile,
)

import griv

from .common import CRS_PREFIX, GrivAlgorithm, load_user_systems, numeric_systems, tr


# The format a custom CRS keeps its definition in (QGIS 3.22 names it on
# the CRS class, later versions on Qgis).
WKT = (Qgis.CrsDefinitionFormat.Wkt if hasattr(Qgis, "CrsDefinitionFormat")
       else QgsCoordinateReferenceSystem.FormatWkt)


def crs_name(s):
    return f"{CRS_PREFIX}{s.key}: {s.description}"


class AddSystems(GrivAlgorithm):
    _id = "addsystems"
    _names = ("Add GRIV systems to QGIS", "Aggiungi i sistemi GRIV a QGIS")
    _help = (
        "Registers every griv system that has no EPSG code (the cadastral Cassini-Soldner "
        "origins, the Bessel datums) as a QGIS custom CRS named 'GRIV <key>: <description>', "
        "from griv's WKT: a BOUNDCRS carrying griv's own datum shift through Roma 1940 as a PROJ "
        "pipeline. QGIS's own reprojection from and to these CRSs then reproduces griv within "
        "0.2 mm (PROJ's Cassini-Soldner series against griv's geodesic one), where a CRS typed "
        "by hand or QGIS's ballpark step would be metres off.\n"
        "Running it again adds nothing: a CRS already registered under its name is kept, or "
        "updated when griv's definition changed. The CRSs go to the user's QGIS profile "
        "(Settings > Custom Projections lists them).\n"
        "Systems file (optional): a JSON file of user-defined systems (griv's --systems; "
        "Cassini-Soldner origins, transverse Mercator grids), whose systems are registered "
        "too; empty: the file the GRIV_SYSTEMS variable names, if any.",
        "Registra ogni sistema griv senza codice EPSG (le origini catastali Cassini-Soldner, i "
        "datum di Bessel) come SR personalizzato di QGIS di nome 'GRIV <chiave>: <descrizione>', "
        "dal WKT di griv: un BOUNDCRS con la trasformazione di datum di griv via Roma 1940 come "
        "pipeline PROJ. La riproiezione di QGIS da e verso questi SR riproduce allora griv entro "
        "0,2 mm, dove uno SR scritto a mano o il passo 'ballpark' di QGIS sbaglierebbero di metri.\n"
        "Rieseguito non aggiunge nulla: uno SR già registrato con il suo nome resta, o è "
        "aggiornato se la definizione di griv è cambiata. Gli SR vanno nel profilo QGIS "
        "dell'utente (Impostazioni > Proiezioni personalizzate).\n"
        "File dei sistemi (facoltativo): un file JSON di sistemi definiti dall'utente (--systems "
        "di griv; origini Cassini-Soldner, reticolati di Gauss), i cui sistemi sono registrati "
        "anch'essi; vuoto: il file indicato dalla variabile GRIV_SYSTEMS, se c'è.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterFile(
            "SYSTEMS_FILE", tr("Systems file (empty: GRIV_SYSTEMS)",
                               "File dei sistemi (vuoto: GRIV_SYSTEMS)"),
            extension="json", optional=True))
        self.addOutput(QgsProcessingOutputNumber("ADDED", tr("CRSs added", "SR aggiunti")))
        self.addOutput(QgsProcessingOutputNumber("UPDATED", tr("CRSs updated", "SR aggiornati")))
        self.addOutput(QgsProcessingOutputString(
            "CRS", tr("The systems' CRS ids (key=USER:n, comma separated)",
                      "Gli id degli SR dei sistemi (chiave=USER:n, separati da virgole)")))

    def flags(self):
        # The user's CRS database is not for many threads at once.
        return super().flags() | self.FlagNoThreading

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        try:
            loaded = load_user_systems(self.parameterAsFile(parameters, "SYSTEMS_FILE", context))
        except ValueError as e:
            raise QgsProcessingException(str(e))
        if loaded:
            feedback.pushInfo(tr(f"user-defined systems from {loaded}",
                                 f"sistemi definiti dall'utente da {loaded}"))
        registry = QgsApplication.coordinateReferenceSystemRegistry()
        existing = {d.name: d for d in registry.userCrsList()}
        added = updated = 0
        ids = []
        wanted = [s for s in numeric_systems() if not s.epsg]
        for n, s in enumerate(wanted):
            name = crs_name(s)
            wkt = griv.wkt(s.key)
            crs = QgsCoordinateReferenceSystem.fromWkt(wkt)
            if not crs.isValid():
                raise QgsProcessingException(f"QGIS cannot read griv's WKT of {s.key}")
            old = existing.get(name)
            if old is None:
                crs_id = registry.addUserCrs(crs, name, WKT)
                if crs_id < 0:
                    raise QgsProcessingException(tr(f"QGIS did not save the CRS of {s.key}",
                                                    f"QGIS non ha salvato lo SR di {s.key}"))
                added += 1
                feedback.pushInfo(tr(f"added {name} as USER:{crs_id}",
                                     f"aggiunto {name} come USER:{crs_id}"))
            else:
                crs_id = old.id
                if QgsCoordinateReferenceSystem.fromWkt(old.wkt) != crs:
                    registry.updateUserCrs(crs_id, crs, name, WKT)
                    updated += 1
                    feedback.pushInfo(tr(f"updated {name} (USER:{crs_id})",
                                         f"aggiornato {name} (USER:{crs_id})"))
            ids.append(f"{s.key}=USER:{crs_id}")
            feedback.setProgress(int(100 * (n + 1) / len(wanted)))
        feedback.pushInfo(tr(f"{added} CRSs added, {updated} updated, {len(wanted) - added - updated} "
                             f"already there",
                             f"{added} SR aggiunti, {updated} aggiornati, "
                             f"{len(wanted) - added - updated} già presenti"))
        return {"ADDED": added, "UPDATED": updated, "CRS": ",".join(ids)}

"""The GRIV Processing provider: its id is "griv", its algorithms
griv:convertlayer, griv:convertpointtable, griv:fitcontrolpoints and
griv:addsystems."""
import os

from qgis.core import Qgis, QgsMessageLog, QgsProcessingProvider

import griv

from .common import load_user_systems, tr


class GrivProvider(QgsProcessingProvider):
    def id(self):
        return "griv"

    def name(self):
        return "GRIV"

    def longName(self):  # noqa: N802
        return tr(f"GRIV {griv.__version__}: the reference systems of central Italy",
                  f"GRIV {griv.__version__}: i sistemi di riferimento dell'Italia centrale")

    def icon(self):
        from qgis.PyQt.QtGui import QIcon

        return QIcon(self.svgIconPath())

    def loadAlgorithms(self):  # noqa: N802
        from .add_systems import AddSystems
        from .convert_layer import ConvertLayer
        from .convert_table import ConvertPointTable

        # The user-defined systems of GRIV_SYSTEMS join the algorithms' lists.
        try:
            load_user_systems()
        except ValueError as e:
            QgsMessageLog.logMessage(str(e), "GRIV", Qgis.Warning)
        algorithms = [ConvertLayer(), ConvertPointTable(), AddSystems()]
        if hasattr(griv, "fit"):
            from .fit_points import FitControlPoints

            algorithms.append(FitControlPoints())
        for a in algorithms:
            self.addAlgorithm(a)

    def svgIconPath(self):  # noqa: N802
        return os.path.join(os.path.dirname(__file__), "icon.svg")

"""The plugin QGIS loads: it adds the GRIV Processing provider, in the desktop
(initGui) and in qgis_process (initProcessing alone)."""
from qgis.core import QgsApplication


class GrivPlugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None

    def initProcessing(self):  # noqa: N802 (QGIS's name)
        if self.provider is None:
            from .provider import GrivProvider

            self.provider = GrivProvider()
            QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):  # noqa: N802
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None

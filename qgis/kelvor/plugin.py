"""The plugin: it adds the Kelvor provider to Processing, and takes it away
when QGIS unloads the plugin."""

from qgis.core import QgsApplication

from .provider import KelvorProvider


class KelvorPlugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None

    def initProcessing(self):
        self.provider = KelvorProvider()
        QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None

"""The Processing provider `kelvor`, which holds the one algorithm."""

import os

from qgis.core import QgsProcessingProvider
from qgis.PyQt.QtGui import QIcon

from .structure import StructureAlgorithm

ICON = os.path.join(os.path.dirname(__file__), "icon.svg")


class KelvorProvider(QgsProcessingProvider):
    def id(self):
        return "kelvor"

    def name(self):
        return "Kelvor"

    def icon(self):
        return QIcon(ICON)

    def loadAlgorithms(self):
        self.addAlgorithm(StructureAlgorithm())

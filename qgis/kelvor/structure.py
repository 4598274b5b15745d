"""kelvor:structure, the structure of a layer's table as the bytes on disk
hold it: the listing of the kelvor program found on PATH (from pip, an
archive or a package), not QGIS's own reading of the fields."""

import os
import shutil
import subprocess

from qgis.core import (
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingException,
    QgsProcessingOutputNumber,
    QgsProcessingOutputString,
    QgsProcessingParameterVectorLayer,
    QgsProviderRegistry,
)

NO_PROGRAM = (
    "Kelvor is not installed: no program named kelvor is on the PATH that QGIS was started with. "
    "Install it (with pip or pipx from its wheel, from a release archive, or from a package) "
    "where PATH finds it, then start QGIS again."
)

HELP = (
    "Lists the structure of a table file (DBF) as its header and field descriptors hold it: "
    "the record count, the date of the last update, each field's name, type, width and "
    "decimals, and the record length, read by the kelvor program. INPUT is a shapefile layer, "
    "whose table beside it (.dbf or .DBF) is listed, or the path of a .dbf. LISTING is the "
    "program's listing (code page 437), STATUS its exit status: 0 listed; 1 not listed, and the "
    "listing says why; 255 listed, but the file could not be closed."
)


def table_beside(path):
    """The table file of the shapefile or table at `path`: a .dbf itself, or
    the one of the same name beside a .shp, in whatever case of .dbf it is
    on disk; None where there is none."""
    stem, extension = os.path.splitext(path)
    if extension.lower() == ".dbf":
        return path
    if extension.lower() != ".shp":
        return None
    folder, name = os.path.split(stem)
    wanted = [name + extension for extension in (".dbf", ".DBF")]
    present = os.listdir(folder or ".")
    found = [each for each in wanted if each in present]
    found += sorted(each for each in present if each.lower() == (name + ".dbf").lower() and each not in found)
    return os.path.join(folder, found[0]) if found else None


def layer_path(layer):
    parts = QgsProviderRegistry.instance().decodeUri(layer.providerType(), layer.source())
    return parts.get("path") or layer.source().split("|")[0]


class StructureAlgorithm(QgsProcessingAlgorithm):
    INPUT = "INPUT"
    LISTING = "LISTING"
    STATUS = "STATUS"

    def name(self):
        return "structure"

    def displayName(self):
        return "Table structure (DBF)"

    def shortHelpString(self):
        return HELP

    def createInstance(self):
        return StructureAlgorithm()

    def initAlgorithm(self, config=None):
        self.addParameter(
            QgsProcessingParameterVectorLayer(
                self.INPUT, "Shapefile or DBF table", [QgsProcessing.TypeVector]
            )
        )
        self.addOutput(QgsProcessingOutputString(self.LISTING, "Listing"))
        self.addOutput(QgsProcessingOutputNumber(self.STATUS, "Exit status"))

    def given_table(self, parameters):
        """INPUT where it is the path of a table file: listed as it is,
        whether QGIS can open it or not, since the listing says what its
        header holds."""
        given = parameters.get(self.INPUT)
        if isinstance(given, str) and given.lower().endswith(".dbf") and os.path.isfile(given):
            return given
        return None

    def checkParameterValues(self, parameters, context):
        if self.given_table(parameters) is not None:
            return True, ""
        return super().checkParameterValues(parameters, context)

    def table(self, parameters, context):
        given = self.given_table(parameters)
        if given is not None:
            return given
        given = parameters.get(self.INPUT)
        layer = self.parameterAsVectorLayer(parameters, self.INPUT, context)
        if layer is None:
            raise QgsProcessingException(f"{given} is not a layer or a table file")
        path = layer_path(layer)
        table = table_beside(path)
        if table is None:
            raise QgsProcessingException(
                f"{path} has no table file (.dbf) beside it: Kelvor lists the table of a shapefile, or a .dbf"
            )
        return table

    def processAlgorithm(self, parameters, context, feedback):
        table = self.table(parameters, context)
        program = shutil.which("kelvor")
        if program is None:
            raise QgsProcessingException(NO_PROGRAM)
        options = {}
        if os.name == "nt":
            # A console program started from QGIS opens no console window.
            options["creationflags"] = subprocess.CREATE_NO_WINDOW
        run = subprocess.run(
            [program, table], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            check=False, **options
        )
        listing = run.stdout.decode("cp437")
        feedback.pushInfo(listing)
        if run.stderr:
            feedback.reportError(run.stderr.decode("cp437", errors="replace"))
        return {self.LISTING: listing, self.STATUS: run.returncode}

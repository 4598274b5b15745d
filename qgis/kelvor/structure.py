"""kelvor:structure, the structure of a layer's table as the bytes on disk
hold it: the listing of the kelvor program found on PATH (from pip, an
archive or a package), not QGIS's own reading of the fields."""

import html
import os
import shutil
import subprocess

from qgis.core import (
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingException,
    QgsProcessingOutputNumber,
    QgsProcessingOutputString,
    QgsProcessingParameterFileDestination,
    QgsProcessingParameterVectorLayer,
    QgsProviderRegistry,
)

from .notes import notes_on_file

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
    "listing says why; 255 listed, but the file could not be closed. NOTES, one a line, say what "
    "the header's bytes mean beside the listing (the version, the code page, and where the header "
    "length, the record length, a memo file or the file's size do not fit); they validate nothing. "
    "OUTPUT_HTML_FILE, if given, is a page with the listing and the notes."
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
    NOTES = "NOTES"
    OUTPUT_HTML_FILE = "OUTPUT_HTML_FILE"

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
        self.addParameter(
            QgsProcessingParameterFileDestination(
                self.OUTPUT_HTML_FILE, "Listing and notes", "HTML files (*.html)", optional=True, createByDefault=False
            )
        )
        self.addOutput(QgsProcessingOutputString(self.LISTING, "Listing"))
        self.addOutput(QgsProcessingOutputNumber(self.STATUS, "Exit status"))
        self.addOutput(QgsProcessingOutputString(self.NOTES, "Notes"))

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
        notes = listed_notes(table) if run.returncode != 1 else []
        for note, words in notes:
            feedback.pushInfo(f"{note}: {words}")
        results = {
            self.LISTING: listing,
            self.STATUS: run.returncode,
            self.NOTES: "".join(f"{note}: {words}\n" for note, words in notes),
        }
        page = self.parameterAsFileOutput(parameters, self.OUTPUT_HTML_FILE, context)
        if page:
            write_page(page, table, listing, notes)
            results[self.OUTPUT_HTML_FILE] = page
        return results


def listed_notes(table):
    """The notes on a table the program listed; none where the file can no
    longer be read."""
    try:
        return notes_on_file(table)
    except OSError:
        return []


def write_page(page, table, listing, notes):
    """The listing in a <pre>, as QGIS's own algorithms give a report that
    the results viewer opens, and the notes under it."""
    items = "".join(f'<li data-note="{note}">{html.escape(words)}</li>\n' for note, words in notes)
    with open(page, "w", encoding="utf-8") as output:
        output.write(
            f'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>{html.escape(table)}</title></head><body>\n'
            f"<pre>{html.escape(listing)}</pre>\n"
            + (f'<ul class="notes">\n{items}</ul>\n' if notes else "")
            + "</body></html>\n"
        )

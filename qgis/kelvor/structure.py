"""kelvor:structure, the structure of a layer's table as the bytes on disk
hold it: the listing of the kelvor program found on PATH (from pip, an
archive or a package), not QGIS's own reading of the fields."""

import html
import json
import os
import shutil
import signal
import subprocess
import threading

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

# The one program run: on Windows kelvor.exe alone, never a .cmd or .bat of
# that name (npm puts one on PATH), which would run through cmd.exe and take
# a table's name as commands.
PROGRAM = "kelvor.exe" if os.name == "nt" else "kelvor"
# The notes are the second program's, which every package of kelvor holds.
NOTES_PROGRAM = "kelvor-notes.exe" if os.name == "nt" else "kelvor-notes"
NO_NOTES = (
    "The notes are not shown: no program named {program} is on the PATH that QGIS was started with "
    "(it comes with kelvor in every package and archive)."
)
NO_PROGRAM = (
    "Kelvor is not installed: no program named {program} is on the PATH that QGIS was started with. "
    "Install it (with pip or pipx from its wheel, from a release archive, or from a package) "
    "where PATH finds it, then start QGIS again."
)
# The most of the program's output held: a file that is no table may make a
# listing of millions of lines.
MOST_HELD = 16 * 1024 * 1024
CUT = "\nThe listing is cut here: the program wrote more than the 16 MiB that is held of it, and was stopped.\n"
STOPPED = "The run was stopped: nothing was listed."
# The lines of a long listing that the log shows, from its head and its
# tail: a log pushed millions of lines in one piece keeps QGIS from
# answering for minutes.
LOG_HEAD_LINES = 200
LOG_TAIL_LINES = 100
LOG_PART = "The log shows the first {head} and the last {tail} of the listing's {lines} lines; the whole listing is {where}."
# The most of a listing that the output LISTING holds whole: the dialog
# writes its results to the log too, half a second a MiB, during which QGIS
# answers nothing. A longer one (a file of megabytes that is no table) is
# given as the log gives it; the page holds it whole.
LISTING_MOST = 512 * 1024
WHOLE_IN_LISTING = "the output LISTING, and the page OUTPUT_HTML_FILE where one is asked for"
WHOLE_IN_PAGE = "in the page OUTPUT_HTML_FILE, where one is asked for (LISTING holds these lines too)"

HELP = (
    "Lists the structure of a table file (DBF) as its header and field descriptors hold it: "
    "the record count, the date of the last update, each field's name, type, width and "
    "decimals, and the record length, read by the kelvor program. INPUT is a shapefile layer, "
    "whose table beside it (.dbf or .DBF) is listed, or the path of a .dbf. LISTING is the "
    "program's listing (the path as the system gave it, every other byte in code page 437; of one longer than "
    "512 KiB, its first 200 and last 100 lines, the whole in the page), STATUS its exit status: 0 listed; 1 not listed, and the "
    "listing says why, and the algorithm fails with its words; 255 listed, but the file could not be closed, "
    "which is a warning; a program that ends otherwise (a crash, a kill) fails the algorithm, in words. The log shows "
    "a long listing's first 200 and last 100 lines. NOTES, one a line, are the notes of the kelvor-notes program beside it: what "
    "the header's bytes mean to a reader of the table (the version, the date, the code page, and where the "
    "header length, the record length, the names, a memo file or the file's size do not fit); they validate "
    "nothing. "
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


def shown(output, table):
    """The program's bytes as text: the table's path as the system gave it,
    every other byte in code page 437."""
    name = os.fsencode(table)
    pieces = output.split(name)
    return table.join(piece.decode("cp437") for piece in pieces)


def run_program(command, feedback, options):
    """The run of `command`, a program and its arguments: its output (at
    most MOST_HELD bytes of it, and whether it was cut there), its error
    stream and its status. A cancel ends the program at once; a cancel
    before the run starts none."""
    if feedback.isCanceled():
        raise QgsProcessingException(STOPPED)
    if os.name != "nt":
        # In a group of its own, so that ending it ends whatever it started.
        options["start_new_session"] = True
    process = subprocess.Popen(
        command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options
    )
    held = {"output": bytearray(), "errors": b"", "cut": False}

    def end():
        try:
            if os.name == "nt":
                process.kill()
            else:
                os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def read_output():
        while True:
            piece = process.stdout.read(64 * 1024)
            if not piece:
                return
            room = MOST_HELD - len(held["output"])
            held["output"] += piece[:room]
            if len(piece) > room:
                held["cut"] = True
                end()
                return

    def read_errors():
        held["errors"] = process.stderr.read(MOST_HELD)

    readers = [threading.Thread(target=read_output), threading.Thread(target=read_errors)]
    for reader in readers:
        reader.start()
    while process.poll() is None:
        if feedback.isCanceled():
            end()
        try:
            process.wait(timeout=0.05)
        except subprocess.TimeoutExpired:
            pass
    for reader in readers:
        reader.join()
    process.stdout.close()
    process.stderr.close()
    if feedback.isCanceled():
        raise QgsProcessingException(STOPPED)
    output = bytes(held["output"])
    if held["cut"]:
        # To the end of the last whole line held.
        output = output[: output.rfind(b"\n") + 1]
    return output, held["errors"], process.returncode, held["cut"]


def log_parts(listing):
    """The parts of `listing` that the log shows: all of it, or where it is
    long its head, a sentence that says where the rest is, and its tail."""
    lines = listing.splitlines(keepends=True)
    if len(lines) <= LOG_HEAD_LINES + LOG_TAIL_LINES:
        return [listing]
    where = WHOLE_IN_LISTING if len(listing) <= LISTING_MOST else WHOLE_IN_PAGE
    part = LOG_PART.format(head=LOG_HEAD_LINES, tail=LOG_TAIL_LINES, lines=len(lines), where=where)
    return ["".join(lines[:LOG_HEAD_LINES]), part, "".join(lines[-LOG_TAIL_LINES:])]


def logged(listing):
    """The parts of `listing` that the log shows, as one text."""
    return "\n".join(log_parts(listing))


def ending(status):
    """How a program that neither listed nor refused a table ended, in
    words: by a signal (a crash, an out-of-memory kill), or with a status
    of its own."""
    if status < 0:
        return f"the program ended without finishing: signal {-status}"
    return f"the program ended without finishing: status {status}"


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
        # Said here, before the run, QGIS reports it once.
        if shutil.which(PROGRAM) is None:
            return False, NO_PROGRAM.format(program=PROGRAM)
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
        source = layer.source().split("|")[0]
        if source.startswith("/vsi") or not os.path.isfile(path):
            raise QgsProcessingException(
                f"{source} is not a file on disk (a layer in an archive or from a server): "
                "Kelvor lists a table file, so unpack or save the layer first"
            )
        table = table_beside(path)
        if table is None:
            raise QgsProcessingException(
                f"{path} has no table file (.dbf) beside it: Kelvor lists the table of a shapefile, or a .dbf"
            )
        return table

    def processAlgorithm(self, parameters, context, feedback):
        table = self.table(parameters, context)
        program = shutil.which(PROGRAM)
        if program is None:
            raise QgsProcessingException(NO_PROGRAM.format(program=PROGRAM))
        options = {}
        if os.name == "nt":
            # A console program started from QGIS opens no console window.
            options["creationflags"] = subprocess.CREATE_NO_WINDOW
        output, errors, status, cut = run_program([program, table], feedback, options)
        if cut:
            # The program did not end by itself: it has no status to give.
            status = None
            feedback.pushWarning(f"{table}: the listing is cut at 16 MiB")
        listing = shown(output, table) + (CUT if cut else "")
        words = shown(errors, table)
        if status == 1:
            # Not listed: a failure, with the program's own words.
            raise QgsProcessingException(logged(listing + words).strip())
        if status not in (0, 255, None):
            raise QgsProcessingException(f"{table}: {ending(status)}. {logged(listing + words).strip()}".strip())
        # The listing with its columns, in the fixed-width font in which the
        # log shows a command's output: the log is HTML, which would run the
        # spaces of a column together, so they go as no-break spaces.
        head, *rest = log_parts(listing)
        feedback.pushConsoleInfo(head.replace(" ", "\u00a0"))
        if rest:
            sentence, tail = rest
            feedback.pushInfo(sentence)
            feedback.pushConsoleInfo(tail.replace(" ", "\u00a0"))
        if errors:
            feedback.reportError(words)
        if status == 255:
            feedback.pushWarning(f"{table} was listed, but the program could not close it (status 255)")
        notes = program_notes(table, feedback, options)
        for note, text in notes:
            feedback.pushInfo(f"{note}: {text}")
        results = {
            self.LISTING: listing if len(listing) <= LISTING_MOST else logged(listing),
            self.STATUS: status,
            self.NOTES: "".join(f"{note}: {text}\n" for note, text in notes),
        }
        page = self.parameterAsFileOutput(parameters, self.OUTPUT_HTML_FILE, context)
        if page:
            write_page(page, table, listing, notes)
            results[self.OUTPUT_HTML_FILE] = page
        return results


def program_notes(table, feedback, options):
    """The notes of kelvor-notes on a table the program listed, as (name,
    words): run as the listing is, held and stopped as it is; none, and a
    sentence, where the program is not there or reads no table."""
    program = shutil.which(NOTES_PROGRAM)
    if program is None:
        feedback.pushWarning(NO_NOTES.format(program=NOTES_PROGRAM))
        return []
    output, errors, status, cut = run_program([program, "--json", "--", table], feedback, options)
    if status != 0 or cut:
        # Read a moment ago by the listing: the file went, or changed.
        how = "its output was cut at 16 MiB" if cut else ending(status) if status not in (1, 255) else f"status {status}"
        feedback.pushWarning(f"{table}: no notes from {NOTES_PROGRAM}, {how}: {shown(errors, table)}")
        return []
    record = json.loads(output.decode("utf-8"))
    return [(note["name"], note["text"]) for note in record.get("notes", [])]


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

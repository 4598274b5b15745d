"""The QGIS plugin, headless, in Debian's QGIS: kelvor:structure lists a
shapefile that QGIS itself writes, a .DBF path and a shapefile whose table
is .DBF, gives the program's status, and says in words where there is no
kelvor on PATH.

  QT_QPA_PLATFORM=offscreen /usr/bin/python3 plugin_test.py PLUGINS KELVOR_FOLDER SAMPLE GOLDEN NOTES

PLUGINS holds the plugin's folder (tools/release/qgis-plugin), KELVOR_FOLDER the
kelvor program that the algorithm is to find on PATH, NOTES the notes' cases
(tests/notes/cases.json), which the page's tests read too."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

PLUGINS, KELVOR_FOLDER, SAMPLE, GOLDEN, NOTES = sys.argv[1:6]
del sys.argv[1:6]
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:0] = [PLUGINS, "/usr/share/qgis/python/plugins"]

from qgis.core import (  # noqa: E402
    QgsApplication,
    QgsFeature,
    QgsField,
    QgsGeometry,
    QgsPointXY,
    QgsProcessingException,
    QgsProcessingFeedback,
    QgsVectorFileWriter,
    QgsVectorLayer,
)
from qgis.PyQt.QtCore import QVariant  # noqa: E402

application = QgsApplication([], False)
application.initQgis()
from processing.core.Processing import Processing  # noqa: E402

Processing.initialize()
import processing  # noqa: E402

import kelvor  # noqa: E402
from kelvor import structure  # noqa: E402

plugin = kelvor.classFactory(None)
plugin.initProcessing()


def write_shapefile(folder, name):
    """A shapefile as QGIS writes one: a text, a whole number, a real of 13
    digits with 3 decimals and a yes/no field."""
    layer = QgsVectorLayer("Point?crs=EPSG:4326", name, "memory")
    layer.dataProvider().addAttributes(
        [
            QgsField("NAME", QVariant.String, len=20),
            QgsField("COUNT", QVariant.Int, len=6),
            QgsField("RATIO", QVariant.Double, len=13, prec=3),
            QgsField("FLAG", QVariant.Bool),
        ]
    )
    layer.updateFields()
    feature = QgsFeature(layer.fields())
    feature.setAttributes(["Ede", 7, 1.5, True])
    feature.setGeometry(QgsGeometry.fromPointXY(QgsPointXY(5.66, 52.04)))
    layer.dataProvider().addFeatures([feature])
    options = QgsVectorFileWriter.SaveVectorOptions()
    options.driverName = "ESRI Shapefile"
    path = os.path.join(folder, name + ".shp")
    result = QgsVectorFileWriter.writeAsVectorFormatV3(layer, path, layer.transformContext(), options)
    if result[0] != QgsVectorFileWriter.NoError:
        raise RuntimeError(f"QGIS could not write {path}: {result}")
    return path


def write_case(case, folder):
    """The files of one case of the notes (see the head of its file) in
    `folder`; the table's path."""

    def bytes_of(made):
        with open(os.path.join(TOP, made["from"]), "rb") as source:
            return source.read()

    if "from" in case:
        table = bytes_of(case)
    elif "header" not in case:
        table = bytes(case["size"])
    else:
        fields = case["fields"]
        header = {"version": 3, "records": 3, "headerLength": 32 + 32 * len(fields) + 1,
                  "recordLength": 1 + sum(field[2] for field in fields), "flags": 0, "codePage": 0}
        header.update(case["header"])
        start = bytearray(32)
        start[0:4] = bytes([header["version"], 124, 12, 24])
        start[4:8] = header["records"].to_bytes(4, "little")
        start[8:10] = header["headerLength"].to_bytes(2, "little")
        start[10:12] = header["recordLength"].to_bytes(2, "little")
        start[28] = header["flags"]
        start[29] = header["codePage"]
        for field in fields:
            block = bytearray(32)
            block[0:len(field[0])] = field[0].encode("latin-1")
            block[11] = ord(field[1])
            block[16:18] = field[2].to_bytes(2, "little") if len(field) == 3 else bytes([field[2], field[3]])
            start += block
        if case.get("terminator", True):
            start.append(0x0D)
        size = case.get("size", header["headerLength"] + header["records"] * header["recordLength"] + 1)
        table = bytes(start[:size]) + bytes(max(0, size - len(start)))
    path = os.path.join(folder, case["table"])
    with open(path, "wb") as output:
        output.write(table)
    for name, made in case.get("beside", {}).items():
        with open(os.path.join(folder, name), "wb") as output:
            output.write(made.encode("utf-8") if isinstance(made, str) else bytes_of(made))
    return path


def program_listing(table):
    """What the program itself writes for `table`, read as code page 437."""
    run = subprocess.run([os.path.join(KELVOR_FOLDER, "kelvor"), table], stdout=subprocess.PIPE, check=False)
    return run.stdout.decode("cp437"), run.returncode


class Structure(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.path = os.environ["PATH"]
        os.environ["PATH"] = KELVOR_FOLDER + os.pathsep + self.path

    def tearDown(self):
        os.environ["PATH"] = self.path
        shutil.rmtree(self.folder)

    def test_the_provider_and_its_algorithm_are_there(self):
        registry = QgsApplication.processingRegistry()
        self.assertEqual(registry.providerById("kelvor").name(), "Kelvor")
        algorithm = registry.algorithmById("kelvor:structure")
        self.assertIsNotNone(algorithm)
        self.assertEqual([each.name() for each in algorithm.parameterDefinitions()], ["INPUT", "OUTPUT_HTML_FILE"])
        self.assertEqual(sorted(each.name() for each in algorithm.outputDefinitions()),
                         ["LISTING", "NOTES", "OUTPUT_HTML_FILE", "STATUS"])

    def test_lists_the_table_of_a_shapefile_that_qgis_wrote(self):
        shapefile = write_shapefile(self.folder, "places")
        table = os.path.join(self.folder, "places.dbf")
        result = processing.run("kelvor:structure", {"INPUT": shapefile})
        listing, status = program_listing(table)
        self.assertEqual({key: result[key] for key in ("LISTING", "STATUS")}, {"LISTING": listing, "STATUS": status})
        # Written with no encoding set, QGIS states no code page and leaves
        # the .cpg beside the table empty: the notes say so.
        self.assertIn("code-page: Byte 29 states no code page. The .cpg beside it, places.cpg, is empty.\n",
                      result["NOTES"])
        self.assertEqual(status, 0)
        # The fields as stored, not as QGIS shows them: its yes/no field is
        # stored as a number of one digit.
        self.assertTrue(listing.startswith(f"Structure for database : {table}\nNumber of data records : 1\n"))
        for line in ["    1  NAME        Character     20\n", "    4  FLAG        Numeric        1      0\n"]:
            self.assertIn(line, listing)
        # The layer as QGIS holds it, opened from the file.
        layer = QgsVectorLayer(shapefile, "places", "ogr")
        self.assertTrue(layer.isValid())
        self.assertEqual(processing.run("kelvor:structure", {"INPUT": layer}), result)

    def test_finds_a_table_stored_as_dbf_in_capitals(self):
        shapefile = write_shapefile(self.folder, "ROADS")
        os.rename(os.path.join(self.folder, "ROADS.dbf"), os.path.join(self.folder, "ROADS.DBF"))
        result = processing.run("kelvor:structure", {"INPUT": shapefile})
        self.assertEqual(result["STATUS"], 0)
        self.assertTrue(result["LISTING"].startswith(f"Structure for database : {self.folder}/ROADS.DBF\n"))

    def test_lists_a_layer_opened_from_a_table_named_in_capitals(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        layer = QgsVectorLayer(table, "people", "ogr")
        self.assertTrue(layer.isValid())
        result = processing.run("kelvor:structure", {"INPUT": layer})
        self.assertEqual(result["STATUS"], 0)
        self.assertTrue(result["LISTING"].startswith(f"Structure for database : {table}\n"))

    def test_lists_a_dbf_path_with_its_bytes_above_0x7f_in_code_page_437(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        with open(GOLDEN, encoding="cp437") as golden:
            expected = golden.read().replace("database : PEOPLE.DBF", f"database : {table}")
        result = processing.run("kelvor:structure", {"INPUT": table})
        self.assertEqual({key: result[key] for key in ("LISTING", "STATUS")}, {"LISTING": expected, "STATUS": 0})
        # A field name of a byte above 0x7F.
        with open(table, "r+b") as file:
            file.seek(32)
            file.write(b"\x8eL")
        listing = processing.run("kelvor:structure", {"INPUT": table})["LISTING"]
        self.assertIn("    1  ÄL", listing)

    def test_a_table_the_program_cannot_read_gives_its_status_and_its_words(self):
        table = os.path.join(self.folder, "EMPTY.DBF")
        open(table, "wb").close()
        listing, status = program_listing(table)
        self.assertEqual(status, 1)
        self.assertEqual(processing.run("kelvor:structure", {"INPUT": table}),
                         {"LISTING": listing, "STATUS": 1, "NOTES": ""})

    def test_each_case_gives_exactly_its_notes(self):
        with open(NOTES, encoding="utf-8") as cases:
            cases = json.load(cases)["cases"]
        for number, case in enumerate(cases):
            with self.subTest(case=case["table"], number=number):
                folder = os.path.join(self.folder, str(number))
                os.mkdir(folder)
                table = write_case(case, folder)
                result = processing.run("kelvor:structure", {"INPUT": table})
                self.assertEqual(result["NOTES"], "".join(f"{name}: {words}\n" for name, words in case["notes"]))

    def test_gives_the_listing_and_its_notes_as_a_page(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        page = os.path.join(self.folder, "structure.html")
        result = processing.run("kelvor:structure", {"INPUT": table, "OUTPUT_HTML_FILE": page})
        self.assertEqual(result["OUTPUT_HTML_FILE"], page)
        with open(page, encoding="utf-8") as written:
            text = written.read()
        self.assertIn("<pre>Structure for database : " + table + "\nNumber of data records : 875\n", text)
        self.assertIn('<li data-note="version">0x83: a dBASE III PLUS table, with a memo file (.DBT).</li>', text)
        self.assertIn('<li data-note="memo">Field 4 needs a memo file, PEOPLE.DBT,', text)
        self.assertLess(text.index("</pre>"), text.index('<ul class="notes">'))

    def test_reports_what_the_program_writes_on_its_error_stream(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        # A kelvor that lists, then says something on standard error, as the
        # program does when its output cannot be written.
        stand_in = os.path.join(self.folder, "bin", "kelvor")
        os.mkdir(os.path.dirname(stand_in))
        with open(stand_in, "w", encoding="ascii") as script:
            script.write('#!/bin/sh\necho "Structure for database : $1"\necho "Kelvor v3.03 QVL Write Error!" >&2\nexit 1\n')
        os.chmod(stand_in, 0o755)
        os.environ["PATH"] = os.path.dirname(stand_in)

        class Recorder(QgsProcessingFeedback):
            def __init__(self):
                super().__init__()
                self.errors = []

            def reportError(self, error, fatalError=False):  # noqa: N802 (QGIS's name)
                self.errors.append(error)

        feedback = Recorder()
        result = processing.run("kelvor:structure", {"INPUT": table}, feedback=feedback)
        self.assertEqual(result["STATUS"], 1)
        self.assertEqual(feedback.errors, ["Kelvor v3.03 QVL Write Error!\n"])

    def test_runs_the_program_without_a_console_window_on_windows(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        real_run = subprocess.run
        given = []

        def run(command, **options):
            given.append(options.pop("creationflags", None))
            return real_run(command, **options)

        no_window = 0x08000000
        with mock.patch.object(structure.os, "name", "nt"), \
                mock.patch.object(structure.subprocess, "CREATE_NO_WINDOW", no_window, create=True), \
                mock.patch.object(structure.subprocess, "run", run):
            result = processing.run("kelvor:structure", {"INPUT": table})
        self.assertEqual(result["STATUS"], 0)
        self.assertEqual(given, [no_window])

    def test_says_in_words_where_there_is_no_program(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        os.environ["PATH"] = self.folder
        with self.assertRaises(QgsProcessingException) as raised:
            processing.run("kelvor:structure", {"INPUT": table})
        self.assertIn("Kelvor is not installed: no program named kelvor is on the PATH", str(raised.exception))


if __name__ == "__main__":
    result = unittest.main(exit=False).result
    plugin.unload()
    assert QgsApplication.processingRegistry().providerById("kelvor") is None, "unload leaves the provider"
    sys.exit(0 if result.wasSuccessful() else 1)

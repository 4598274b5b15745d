"""The QGIS plugin, headless, in Debian's QGIS: kelvor:structure lists a
shapefile that QGIS itself writes, a .DBF path and a shapefile whose table
is .DBF, gives the program's status, and says in words where there is no
kelvor on PATH.

  QT_QPA_PLATFORM=offscreen /usr/bin/python3 plugin_test.py PLUGINS KELVOR_FOLDER SAMPLE GOLDEN NOTES HOSTS

PLUGINS holds the plugin's folder (tools/release/qgis-plugin), KELVOR_FOLDER the
kelvor and kelvor-notes programs that the algorithm is to find on PATH, NOTES
the notes' cases (tests/notes/cases.json), which every build of
kelvor-notes is held to, and HOSTS the cases that every host of the program
keeps (tests/hosts/cases.json)."""

import html
import importlib
import importlib.machinery
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import types
import unittest
from unittest import mock

PLUGINS, KELVOR_FOLDER, SAMPLE, GOLDEN, NOTES, HOSTS = sys.argv[1:7]
del sys.argv[1:7]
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


def notes_cases():
    """The notes' cases, and the function that lays out a case's files, from
    the script that runs them on every build of kelvor-notes."""
    module = types.ModuleType("run_cases")
    module.__file__ = os.path.join(TOP, "tests", "notes", "run_cases")
    importlib.machinery.SourceFileLoader("run_cases", module.__file__).exec_module(module)
    with open(NOTES, encoding="utf-8") as cases:
        return json.load(cases)["cases"], module.lay_out


def make_host_files(case, folder):
    """The files of one host case (see the head of its file) below `folder`."""
    for name, content in case["files"].items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if content == "sample":
            shutil.copy(SAMPLE, path)
        elif isinstance(content, str):
            with open(path, "w", encoding="latin-1") as file:
                file.write(content)
        elif "zeros" in content:
            with open(path, "wb") as file:
                file.truncate(content["zeros"])
        else:
            os.symlink(content["link"], path)
    return os.path.join(folder, case["table"])


def write_stand_in(folder, body):
    """A kelvor in `folder/bin` that runs the shell lines `body`."""
    program = os.path.join(folder, "bin", "kelvor")
    os.makedirs(os.path.dirname(program), exist_ok=True)
    with open(program, "w", encoding="ascii") as script:
        script.write("#!/bin/sh\n" + body)
    os.chmod(program, 0o755)
    return os.path.dirname(program)


def program_listing(table):
    """What the program itself writes for `table`, read as code page 437."""
    run = subprocess.run([os.path.join(KELVOR_FOLDER, "kelvor"), table], stdout=subprocess.PIPE, check=False)
    return run.stdout.decode("cp437"), run.returncode


class RecordingFeedback(QgsProcessingFeedback):
    """Feedback that keeps what the algorithm reports: its errors, its
    warnings, what it writes to the log as a program's output, and its
    lines of information."""

    def __init__(self):
        super().__init__()
        self.errors = []
        self.warnings = []
        self.console = []
        self.infos = []

    def reportError(self, error, fatalError=False):  # noqa: N802 (QGIS's name)
        self.errors.append(error)

    def pushWarning(self, warning):  # noqa: N802 (QGIS's name)
        self.warnings.append(warning)

    def pushConsoleInfo(self, info):  # noqa: N802 (QGIS's name)
        self.console.append(info)

    def pushInfo(self, info):  # noqa: N802 (QGIS's name)
        self.infos.append(info)


def recording_popen(started):
    """subprocess.Popen that appends to `started` each command it starts
    with the creationflags it was given, which it does not pass on (they
    are Windows's alone)."""
    real_popen = subprocess.Popen

    def popen(command, **options):
        started.append((command, options.pop("creationflags", None)))
        return real_popen(command, **options)

    return popen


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
        self.assertIn("code-page: The .cpg beside the table, places.cpg, is empty: readers will take byte 29's code "
                      "page or their own. Byte 29 states no code page.\n", result["NOTES"])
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

    def test_finds_a_table_stored_as_dbf_in_any_case_of_letters(self):
        shapefile = write_shapefile(self.folder, "ROADS")
        stored = "ROADS.dbf"
        for name in ("ROADS.DBF", "ROADS.Dbf"):
            with self.subTest(name=name):
                os.rename(os.path.join(self.folder, stored), os.path.join(self.folder, name))
                stored = name
                result = processing.run("kelvor:structure", {"INPUT": shapefile})
                self.assertEqual(result["STATUS"], 0)
                self.assertTrue(result["LISTING"].startswith(f"Structure for database : {self.folder}/{name}\n"))

    def test_holds_a_listing_of_exactly_16_mib_whole_and_cuts_one_byte_more(self):
        for length, cut in ((structure.MOST_HELD, False), (structure.MOST_HELD + 1, True)):
            with self.subTest(length=length):
                command = ["/bin/sh", "-c", f"head -c {length - 1} /dev/zero; printf '\\n'"]
                output, errors, status, was_cut = structure.run_program(command, QgsProcessingFeedback(), {})
                self.assertEqual(was_cut, cut)
                # Cut: to the end of the last whole line held, here none.
                self.assertEqual(len(output), 0 if cut else length)
                self.assertEqual(errors, b"")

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

    def test_each_case_gives_exactly_its_notes(self):
        # NOTES are the program's notes, its text form less the line that
        # names the table; a table that neither program can read fails.
        cases, lay_out = notes_cases()
        for number, case in enumerate(cases):
            with self.subTest(case=case["table"], number=number):
                folder = os.path.join(self.folder, str(number))
                os.mkdir(folder)
                lay_out(case, folder)
                table = os.path.join(folder, case.get("path", case["table"]))
                if case.get("status", 0) != 0:
                    with self.assertRaises(QgsProcessingException):
                        processing.run("kelvor:structure", {"INPUT": table})
                    continue
                result = processing.run("kelvor:structure", {"INPUT": table})
                self.assertEqual(result["NOTES"], "".join(line + "\n" for line in case["text"][1:]))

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
        self.assertIn('<li data-note="memo">Field 4 keeps its values in a memo file, PEOPLE.DBT,', text)
        self.assertLess(text.index("</pre>"), text.index('<ul class="notes">'))

    def test_reports_what_the_program_writes_on_its_error_stream(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)

        # A kelvor that lists, then says something on standard error and ends
        # with STATUS: with 1, as the program does when its output cannot be
        # written, the algorithm fails with both; with 255 it succeeds, and
        # warns.
        for status in (1, 255):
            with self.subTest(status=status):
                os.environ["PATH"] = write_stand_in(
                    os.path.join(self.folder, str(status)),
                    f'echo "Structure for database : $1"\necho "Kelvor v3.03 QVL Write Error!" >&2\nexit {status}\n',
                )
                feedback = RecordingFeedback()
                if status == 1:
                    with self.assertRaises(QgsProcessingException) as raised:
                        processing.run("kelvor:structure", {"INPUT": table}, feedback=feedback)
                    self.assertEqual(str(raised.exception),
                                     f"Structure for database : {table}\nKelvor v3.03 QVL Write Error!")
                    continue
                result = processing.run("kelvor:structure", {"INPUT": table}, feedback=feedback)
                self.assertEqual(result["STATUS"], 255)
                self.assertEqual(feedback.errors, ["Kelvor v3.03 QVL Write Error!\n"])
                # With no kelvor-notes beside the stand-in: no notes, and one sentence.
                self.assertEqual(feedback.warnings,
                                 [f"{table} was listed, but the program could not close it (status 255)",
                                  "The notes are not shown: no program named kelvor-notes is on the PATH that QGIS "
                                  "was started with (it comes with kelvor in every package and archive)."])
                self.assertEqual(result["NOTES"], "")

    def test_shows_the_listing_in_the_log_with_its_columns(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)

        feedback = RecordingFeedback()
        result = processing.run("kelvor:structure", {"INPUT": table}, feedback=feedback)
        self.assertEqual(feedback.console, [result["LISTING"].replace(" ", "\u00a0")])
        self.assertIn("\u00a0\u00a0\u00a0\u00a01\u00a0\u00a0NAME", feedback.console[0])

    def test_runs_the_program_without_a_console_window_on_windows(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        started = []
        no_window = 0x08000000
        with mock.patch.object(structure.os, "name", "nt"), \
                mock.patch.object(structure.subprocess, "CREATE_NO_WINDOW", no_window, create=True), \
                mock.patch.object(structure.subprocess, "Popen", recording_popen(started)):
            result = processing.run("kelvor:structure", {"INPUT": table})
        self.assertEqual(result["STATUS"], 0)
        # The listing's program and the notes' program.
        self.assertEqual([(os.path.basename(command[0]), flags) for command, flags in started],
                         [("kelvor", no_window), ("kelvor-notes", no_window)])

    def test_runs_only_kelvor_exe_on_windows(self):
        # Where npm's kelvor.cmd is the only kelvor on PATH, Windows would run
        # it through cmd.exe: the plugin looks for kelvor.exe alone.
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        folder = os.path.join(self.folder, "npm")
        os.mkdir(folder)
        for name in ("kelvor.cmd", "kelvor"):
            with open(os.path.join(folder, name), "w", encoding="ascii") as script:
                script.write("#!/bin/sh\nexit 0\n")
            os.chmod(os.path.join(folder, name), 0o755)
        os.environ["PATH"] = folder
        with mock.patch.object(structure, "PROGRAM", "kelvor.exe"):
            with self.assertRaises(QgsProcessingException) as raised:
                processing.run("kelvor:structure", {"INPUT": table})
        self.assertIn("no program named kelvor.exe is on the PATH", str(raised.exception))
        with mock.patch.object(structure.os, "name", "nt"):
            reloaded = importlib.reload(structure)
            self.assertEqual((reloaded.PROGRAM, reloaded.NOTES_PROGRAM), ("kelvor.exe", "kelvor-notes.exe"))
        reloaded = importlib.reload(structure)
        self.assertEqual((reloaded.PROGRAM, reloaded.NOTES_PROGRAM), ("kelvor", "kelvor-notes"))

    def test_says_in_one_sentence_that_a_layer_in_an_archive_is_no_file(self):
        layer = mock.Mock()
        layer.providerType.return_value = "ogr"
        layer.source.return_value = "/vsizip//data/roads.zip/roads.shp"
        algorithm = structure.StructureAlgorithm()
        with mock.patch.object(algorithm, "parameterAsVectorLayer", return_value=layer):
            with self.assertRaises(QgsProcessingException) as raised:
                algorithm.table({"INPUT": "roads"}, None)
        self.assertEqual(str(raised.exception),
                         "/vsizip//data/roads.zip/roads.shp is not a file on disk (a layer in an archive or from a server): "
                         "Kelvor lists a table file, so unpack or save the layer first")

    def test_a_program_that_ends_by_a_signal_or_another_status_fails_in_words(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        # A kelvor that writes a line, then crashes (signal 11) or ends with
        # a status the program never gives.
        for ending, words in (("kill -SEGV $$", "the program ended without finishing: signal 11"),
                              ("exit 3", "the program ended without finishing: status 3")):
            with self.subTest(ending=ending):
                os.environ["PATH"] = write_stand_in(os.path.join(self.folder, ending.split()[0]),
                                                    f'echo "Structure for database : $1"\n{ending}\n')
                with self.assertRaises(QgsProcessingException) as raised:
                    processing.run("kelvor:structure", {"INPUT": table}, feedback=RecordingFeedback())
                self.assertEqual(str(raised.exception), f"{table}: {words}. Structure for database : {table}")

    def test_the_log_shows_the_head_and_the_tail_of_a_long_listing(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        # 301 lines: one more than the log shows whole.
        lines = [f"line {number}\n" for number in range(1, 302)]
        os.environ["PATH"] = write_stand_in(self.folder, 'i=1\nwhile [ $i -le 301 ]; do echo "line $i"; i=$((i+1)); done\n')
        feedback = RecordingFeedback()
        result = processing.run("kelvor:structure", {"INPUT": table}, feedback=feedback)
        self.assertEqual(result["LISTING"], "".join(lines))
        part = structure.LOG_PART.format(head=200, tail=100, lines=301, where=structure.WHOLE_IN_LISTING)
        shown = ["".join(lines[:200]), "".join(lines[-100:])]
        self.assertEqual(feedback.console, [part.replace(" ", "\u00a0") for part in shown])
        self.assertEqual(feedback.infos[0], part)
        # 300 lines: all of them.
        self.assertEqual(structure.log_parts("".join(lines[:300])), ["".join(lines[:300])])

    def test_each_host_case_that_applies(self):
        with open(HOSTS, encoding="utf-8") as cases:
            hosts = json.load(cases)
        for number, case in enumerate(each for each in hosts["cases"] if "qgis" in each["hosts"]):
            with self.subTest(case=case["name"]):
                os.environ["PATH"] = KELVOR_FOLDER + os.pathsep + self.path
                folder = os.path.join(self.folder, str(number))
                table = make_host_files(case, folder)
                feedback = RecordingFeedback()
                started = os.path.join(folder, "started")
                if case.get("program") == "none":
                    os.environ["PATH"] = folder
                elif case.get("stop") == "before":
                    feedback.cancel()
                elif case.get("stop") == "during":
                    # A program that writes a line and runs until it is ended,
                    # or for 30 s at the most: where a cancel does not end it,
                    # the test fails then, and leaves nothing running. (Its
                    # PATH is its own folder: sleep by its full name.)
                    os.environ["PATH"] = write_stand_in(
                        folder, f'echo $$ >"{started}"\necho line\ni=0\nwhile [ $i -lt 30 ]; do /bin/sleep 1; i=$((i+1)); done\n')
                    # Not threading.Timer: under faketime (reprotest's time
                    # variation) a timed wait on a lock never ends.
                    threading.Thread(target=lambda: (time.sleep(0.5), feedback.cancel())).start()
                begun = time.monotonic()
                if case["outcome"] in ("failure", "stopped"):
                    started_programs = []
                    with self.assertRaises(QgsProcessingException) as raised, \
                            mock.patch.object(structure.subprocess, "Popen", recording_popen(started_programs)):
                        processing.run("kelvor:structure", {"INPUT": table}, feedback=feedback)
                    words = case.get("words", structure.STOPPED)
                    self.assertIn(words, str(raised.exception))
                    if case.get("stop") == "before":
                        self.assertEqual(started_programs, [], "a program was started")
                    if case.get("stop") == "during":
                        # Ended within moments of the cancel, and gone.
                        self.assertLess(time.monotonic() - begun, 2.5)
                        with open(started, encoding="ascii") as pid:
                            pid = int(pid.read())
                        with self.assertRaises(ProcessLookupError):
                            os.kill(pid, 0)
                    continue
                page = os.path.join(folder, "listing.html")
                result = processing.run("kelvor:structure", {"INPUT": table, "OUTPUT_HTML_FILE": page}, feedback=feedback)
                if case["outcome"] == "listed":
                    # The sample's listing, its path as given, in its own letters.
                    with open(GOLDEN, encoding="cp437") as golden:
                        expected = golden.read().replace("database : PEOPLE.DBF", f"database : {table}")
                    self.assertEqual((result["LISTING"], result["STATUS"]), (expected, 0))
                else:
                    # Cut: the page holds the first 16 MiB whole and the
                    # sentence; LISTING and the log, its head and its tail.
                    listing, _ = program_listing(table)
                    cut = "\n" + hosts["cut"] + "\n"
                    with open(page, encoding="utf-8") as written:
                        shown = html.unescape(re.search(r"<pre>(.*)</pre>", written.read(), re.S).group(1))
                    held = shown[: -len(cut)]
                    self.assertTrue(shown.endswith(cut))
                    self.assertTrue(listing.startswith(held), "the held lines are not the program's first")
                    self.assertLessEqual(len(held.encode("cp437", errors="replace")), 16 * 1024 * 1024)
                    self.assertGreater(len(held), 16 * 1024 * 1024 - 100)
                    self.assertTrue(held.endswith("\n"))
                    self.assertIsNone(result["STATUS"])
                    self.assertEqual(result["LISTING"], structure.logged(shown))
                    self.assertIn("the whole listing is in the page OUTPUT_HTML_FILE", result["LISTING"])
                    # The log holds a few hundred lines of it, not 16 MiB.
                    self.assertLess(sum(len(line) for line in feedback.console), 64 * 1024)

    def test_qgis_process_fails_a_table_not_listed_and_says_once_that_there_is_no_program(self):
        # Debian's qgis_process wrapper passes an option that its settings
        # do not know; qgis_process.bin is the program itself.
        runner = shutil.which("qgis_process.bin") or shutil.which("qgis_process")
        empty = os.path.join(self.folder, "EMPTY.DBF")
        open(empty, "wb").close()
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        # The environment of the runs below for the enabling too: QGIS's own
        # Python, whatever python3 comes first on the caller's PATH.
        # With no display, as the README gives it: the platform that needs none.
        environment = dict(os.environ, QGIS_PLUGINPATH=PLUGINS, PATH=KELVOR_FOLDER + os.pathsep + "/usr/bin:/bin",
                           QT_QPA_PLATFORM="offscreen")
        environment.pop("DISPLAY", None)
        enabled = subprocess.run([runner, "plugins", "enable", "kelvor"], env=environment, capture_output=True, text=True,
                                 check=False)
        # Enabled once in this HOME; enabling it again is refused as such.
        self.assertTrue(enabled.returncode == 0 or "Plugin is already enabled!" in enabled.stdout + enabled.stderr,
                        enabled.stdout + enabled.stderr)
        for path, folder, status, words in [
            (table, KELVOR_FOLDER, 0, "    1  NAME        Character     20"),
            (empty, KELVOR_FOLDER, 1, "Kelvor v3.03 QVL Read Error!"),
            (table, self.folder, 1, "Kelvor is not installed: no program named kelvor is on the PATH"),
        ]:
            with self.subTest(path=path, folder=folder):
                environment["PATH"] = folder + os.pathsep + "/usr/bin:/bin"
                run = subprocess.run([runner, "run", "kelvor:structure", "--", f"INPUT={path}"], env=environment,
                                     capture_output=True, text=True, check=False)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertIn(words, run.stdout + run.stderr)
                if status == 1 and folder == self.folder:
                    self.assertEqual((run.stdout + run.stderr).count(words), 1, run.stderr)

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

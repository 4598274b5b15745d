"""The QGIS plugin, headless, in Debian's QGIS: kelvor:structure lists a
shapefile that QGIS itself writes, a .DBF path and a shapefile whose table
is .DBF, gives the program's status, and says in words where there is no
kelvor on PATH.

  QT_QPA_PLATFORM=offscreen /usr/bin/python3 plugin_test.py PLUGINS KELVOR_FOLDER SAMPLE GOLDEN

PLUGINS holds the plugin's folder (tools/qgis-plugin), KELVOR_FOLDER the
kelvor program that the algorithm is to find on PATH."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PLUGINS, KELVOR_FOLDER, SAMPLE, GOLDEN = sys.argv[1:5]
del sys.argv[1:5]
sys.path[:0] = [PLUGINS, "/usr/share/qgis/python/plugins"]

from qgis.core import (  # noqa: E402
    QgsApplication,
    QgsFeature,
    QgsField,
    QgsGeometry,
    QgsPointXY,
    QgsProcessingException,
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
        self.assertEqual([each.name() for each in algorithm.parameterDefinitions()], ["INPUT"])
        self.assertEqual(sorted(each.name() for each in algorithm.outputDefinitions()), ["LISTING", "STATUS"])

    def test_lists_the_table_of_a_shapefile_that_qgis_wrote(self):
        shapefile = write_shapefile(self.folder, "places")
        table = os.path.join(self.folder, "places.dbf")
        result = processing.run("kelvor:structure", {"INPUT": shapefile})
        listing, status = program_listing(table)
        self.assertEqual(result, {"LISTING": listing, "STATUS": status})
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

    def test_lists_a_dbf_path_with_its_bytes_above_0x7f_in_code_page_437(self):
        table = os.path.join(self.folder, "PEOPLE.DBF")
        shutil.copy(SAMPLE, table)
        with open(GOLDEN, encoding="cp437") as golden:
            expected = golden.read().replace("database : PEOPLE.DBF", f"database : {table}")
        self.assertEqual(processing.run("kelvor:structure", {"INPUT": table}), {"LISTING": expected, "STATUS": 0})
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
        self.assertEqual(processing.run("kelvor:structure", {"INPUT": table}), {"LISTING": listing, "STATUS": 1})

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

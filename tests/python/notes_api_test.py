"""The Python API of the wheel, `kelvor.notes`, run where the wheel is
installed: over the notes' cases (laid out by tests/notes/run_cases
--lay-out), its records are the installed program's, in order; a run
stopped early ends the program; the program's own words come as
KelvorError; a path with a NUL byte is refused.

    VENV/bin/python notes_api_test.py CASES_FOLDER
"""

import json
import os
import subprocess
import sys
import unittest

import kelvor

CASES = sys.argv.pop(1)
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def case_paths():
    with open(os.path.join(TOP, "tests", "notes", "cases.json"), encoding="utf-8") as file:
        cases = json.load(file)["cases"]
    return [os.path.join(CASES, "case%d" % number, case.get("path", case["table"])) for number, case in enumerate(cases)]


class Notes(unittest.TestCase):
    def test_the_records_are_the_programs_for_every_case_in_order(self):
        paths = case_paths()
        run = subprocess.run([kelvor.program(), "--json", "--"] + paths, capture_output=True, check=False)
        self.assertEqual((run.returncode, run.stderr), (1, b""))
        expected = [json.loads(line) for line in run.stdout.splitlines()]
        # Given as a generator, and as paths of every kind.
        given = (os.fsencode(path) if number % 3 == 1 else path for number, path in enumerate(paths))
        records = list(kelvor.notes(given))
        self.assertEqual(len(records), len(paths))
        self.assertEqual(records, expected)
        self.assertEqual([record["path"] for record in records], paths)

    def test_a_run_stopped_early_ends_the_program(self):
        program = os.path.realpath(kelvor.program())

        def running():
            found = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    if os.readlink("/proc/%s/exe" % pid) == program:
                        found.append(pid)
                except OSError:
                    pass
            return found

        # A list that is never done: the program waits on it.
        records = kelvor.notes(path for _ in iter(int, 1) for path in case_paths())
        self.assertEqual(next(records)["status"], 0)
        self.assertEqual(len(running()), 1)
        records.close()
        self.assertEqual(running(), [])

    def test_a_table_not_read_is_a_record_and_the_run_goes_on(self):
        missing = os.path.join(CASES, "NO SUCH.DBF")
        records = list(kelvor.notes([missing, case_paths()[0]]))
        self.assertEqual([record["status"] for record in records], [1, 0])
        self.assertEqual(records[0]["message"],
                         "The file cannot be opened: there is no such file, it is a folder, or it may not be read.")

    def test_a_path_with_a_nul_byte_is_refused(self):
        with self.assertRaises(ValueError):
            list(kelvor.notes(["A\0B.DBF"]))

    def test_the_programs_own_words_come_as_kelvor_error(self):
        # A path too long for a list to hold: one sentence on standard error.
        with self.assertRaises(kelvor.KelvorError) as raised:
            list(kelvor.notes(["x" * 200000]))
        self.assertRegex(str(raised.exception), r"^kelvor-notes: ")


if __name__ == "__main__":
    unittest.main()

"""scripts/readme_tables.py against a copy of the real headers and README with one thing changed: a
README table that no longer says what the code says fails the check. The copy's tables are first written
by the script, so this test tries the checker alone: whether the real README's tables are current is
readme.tables_match_the_code's to say, and a family added to protocol/ fails that test, not this one.
The parameter table is also read here, apart from the script: each of its rows is a parameter's number
and name as protocol/ writes them, so a row the script got wrong (a comment of the header carried into a
name) fails too."""
import pathlib
import re
import sys
import unittest

from checker_tree import SCRIPTS, run_checker

sys.path.insert(0, str(SCRIPTS))
import readme_tables  # noqa: E402  (in scripts/)

ROOT = pathlib.Path(__file__).resolve().parents[1]
SOURCES = ["README.md", "protocol/device_families.h", "protocol/mot_controller_params.h", "protocol/device_params.h",
           "protocol/mot_controller_control_modes.h"] + [
    str(p.relative_to(ROOT)) for p in (ROOT / "include" / "zorv_aldrith").glob("*.h")]


PARAMETER_HEADERS = ("protocol/mot_controller_params.h", "protocol/device_params.h")
PARAMETER_CONSTANT = re.compile(r"^inline constexpr int k(\w+) = (\d+);", re.M)
PARAMETER_TABLE = re.compile(r"<!-- readme-table parameters begin -->\n(.*?)<!-- readme-table parameters end -->", re.S)


def protocol_parameters(files):
    """(number, name) of every parameter constant of protocol/, the name without its k."""
    return sorted((number, name) for header in PARAMETER_HEADERS
                  for name, number in PARAMETER_CONSTANT.findall(files[header]))


def readme_parameters(readme):
    """(number, name) of every filled cell pair of the README's parameter table, as written."""
    rows = PARAMETER_TABLE.search(readme)[1].splitlines()[2:]  # after the heading and its rule
    cells = [[cell.strip() for cell in row.strip().strip("|").split("|")] for row in rows]
    return sorted((number, name) for row in cells for number, name in zip(row[0::2], row[1::2]) if number or name)


def tree(changes=None):
    """The real files, the README's tables as the script writes them, with each change ({path: (old,
    new)}) applied once."""
    files = {name: (ROOT / name).read_text() for name in SOURCES}
    files["README.md"] = readme_tables.render(ROOT, files["README.md"])
    for name, (old, new) in (changes or {}).items():
        assert old in files[name], (name, old)
        files[name] = files[name].replace(old, new, 1)
    return files


class ReadmeTablesCheck(unittest.TestCase):
    def check(self, files):
        return run_checker("readme_tables.py", files, ["--check"])

    def test_a_tree_as_the_script_writes_it_passes(self):
        done = self.check(tree())
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_each_stale_table_fails(self):
        cases = {
            "a parameter renumbered": {"protocol/mot_controller_params.h": ("kSlotP = 310", "kSlotP = 309")},
            "a control mode renumbered": {"protocol/mot_controller_control_modes.h": ("kPosition = 1", "kPosition = 4")},
            "a product code changed": {"protocol/device_families.h": ('"ZORV_SimMorvoQRK", 0, kNoSimKind, 9,',
                                                                       '"ZORV_SimMorvoQRK", 0, kNoSimKind, 8,')},
            "a model name changed": {"protocol/device_families.h": ('"Pellan TVK",', '"Pellan TV",')},
            "a function named without its header": {"README.md": ("## Installing", "`c_MotController_GetClosedLoopTarget`\n\n## Installing")},
            "a function that no header declares": {"README.md": ("## Installing", "`c_NoSuchThing`\n\n## Installing")},
            "a declaration whose arguments changed": {"include/zorv_aldrith/vortisk.h": ("int32_t sensorTimeBase",
                                                                                    "int32_t timeBase")},
        }
        for label, change in cases.items():
            with self.subTest(label):
                done = self.check(tree(change))
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("README.md: table", done.stdout)

    def test_a_file_in_a_path_is_no_function(self):
        done = self.check(tree({"README.md": ("## Installing", "`tests/capi/c_no_such_test.cpp`\n\n## Installing")}))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_a_simulated_family_without_a_model_name_fails(self):
        done = self.check(tree({"protocol/device_families.h": ('"Pellan TVK",', '"",')}))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("PellanTVK has no model name", done.stderr)


class ReadmeParameterRows(unittest.TestCase):
    def test_each_row_is_a_number_and_name_of_protocol(self):
        files = tree()
        self.assertEqual(readme_parameters(files["README.md"]), protocol_parameters(files))

    def test_a_row_that_says_more_or_other_than_protocol_differs(self):
        cases = {
            "a header comment carried into a name": ("| 704 | IntegratedSensorAbsoluteRange |",
                                                     "| 704 | IntegratedSensorAbsoluteRange (Raw units of the values) |"),
            "a unit after a name": ("| 702 | IntegratedSensorOffset |", "| 702 | IntegratedSensorOffset (degrees) |"),
            "a number changed": ("| 310 | SlotP |", "| 309 | SlotP |"),
            "a row left out": ("| 119 | MotionProfileClearHasUnderrun |", "|  |  |"),
        }
        for label, change in cases.items():
            with self.subTest(label):
                files = tree({"README.md": change})
                self.assertNotEqual(readme_parameters(files["README.md"]), protocol_parameters(files))


if __name__ == "__main__":
    unittest.main()

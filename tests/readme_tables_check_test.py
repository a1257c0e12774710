"""scripts/readme_tables.py against a copy of the real headers and README with one thing changed: a
README table that no longer says what the code says fails the check."""
import pathlib
import unittest

from checker_tree import run_checker

ROOT = pathlib.Path(__file__).resolve().parents[1]
SOURCES = ["README.md", "protocol/device_families.h", "protocol/mot_controller_params.h", "protocol/device_params.h",
           "protocol/mot_controller_control_modes.h"] + [
    str(p.relative_to(ROOT)) for p in (ROOT / "include" / "zorv_aldrith").glob("*.h")]


def tree(changes=None):
    """The real files, with each change ({path: (old, new)}) applied once."""
    files = {name: (ROOT / name).read_text() for name in SOURCES}
    for name, (old, new) in (changes or {}).items():
        assert old in files[name], (name, old)
        files[name] = files[name].replace(old, new, 1)
    return files


class ReadmeTablesCheck(unittest.TestCase):
    def check(self, files):
        return run_checker("readme_tables.py", files, ["--check"])

    def test_the_real_tree_passes(self):
        done = self.check(tree())
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_each_stale_table_fails(self):
        cases = {
            "a parameter renumbered": {"protocol/mot_controller_params.h": ("kSlotP = 310", "kSlotP = 309")},
            "a control mode renumbered": {"protocol/mot_controller_control_modes.h": ("kPosition = 1", "kPosition = 4")},
            "a product code changed": {"protocol/device_families.h": ('"ZORV_SimMorvoQRK", 0, kNoSimKind, 9,',
                                                                       '"ZORV_SimMorvoQRK", 0, kNoSimKind, 8,')},
            "a model name changed": {"protocol/device_families.h": ('"Pellan TVK",', '"Pellan TV",')},
            "a function named without its header": {"README.md": ("## Installing", "`c_GetEnableState`\n\n## Installing")},
            "a function that no header declares": {"README.md": ("## Installing", "`c_NoSuchThing`\n\n## Installing")},
        }
        for label, change in cases.items():
            with self.subTest(label):
                done = self.check(tree(change))
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("README.md: table", done.stdout)

    def test_a_simulated_family_without_a_model_name_fails(self):
        done = self.check(tree({"protocol/device_families.h": ('"Pellan TVK",', '"",')}))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("PellanTVK has no model name", done.stderr)


if __name__ == "__main__":
    unittest.main()

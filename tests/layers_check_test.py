"""The layer checker itself: it passes on downward includes and fails on one that goes up."""
import unittest

from checker_tree import run_checker


def run(files):
    return run_checker("check_layers.py", files)


class LayerCheck(unittest.TestCase):
    def test_downward_includes_pass(self):
        result = run({"lowlevel/a.cpp": '#include "platform/b.h"\n#include "protocol/c.h"\n',
                      "sim/core/d.cpp": '#include "protocol/c.h"\n#include "sim/core/e.h"\n',
                      "diagnostics/f.cpp": '#include "diagnostics/config2/g.h"\n#include "networking/h.h"\n'})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_diagnostics_rooms_include_the_rooms_below(self):
        result = run({"diagnostics/http/a.cpp": '#include "diagnostics/control/b.h"\n'
                                                '#include "diagnostics/selftest/c.h"\n'
                                                '#include "diagnostics/backend/records/d.h"\n'
                                                '#include "diagnostics/transport/e.h"\n'
                                                '#include "diagnostics/config2/f.h"\n'
                                                '#include "networking/g.h"\n',
                      "diagnostics/selftest/formatters/h.cpp": '#include "diagnostics/backend/i.h"\n'
                                                               '#include "lowlevel/j.h"\n',
                      "diagnostics/backend/k.cpp": '#include "diagnostics/transport/l.h"\n'})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_upward_or_sideways_include_fails(self):
        for source, include in [("platform/can/a.cpp", "lowlevel/b.h"),
                                ("protocol/a.h", "platform/b.h"),
                                ("sim/core/a.cpp", "lowlevel/b.h"),
                                ("networking/a.cpp", "diagnostics/b.h"),
                                ("diagnostics/config2/a.cpp", "diagnostics/b.h"),
                                ("lowlevel/a.cpp", "capi/b.h"),
                                ("diagnostics/config2/a.cpp", "diagnostics/transport/b.h"),
                                ("diagnostics/transport/a.cpp", "diagnostics/backend/b.h"),
                                ("diagnostics/backend/a.cpp", "diagnostics/selftest/b.h"),
                                ("diagnostics/selftest/a.cpp", "diagnostics/control/b.h"),
                                ("diagnostics/control/a.cpp", "diagnostics/http/b.h"),
                                ("diagnostics/backend/records/a.cpp", "diagnostics/http/b.h"),
                                ("diagnostics/http/a.cpp", "diagnostics/b.h")]:
            with self.subTest(source=source, include=include):
                result = run({source: f'#include "{include}"\n'})
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{source}: {include}", result.stdout)


if __name__ == "__main__":
    unittest.main()

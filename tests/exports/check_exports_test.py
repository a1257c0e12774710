#!/usr/bin/env python3
"""check_exports.py on made-up export lists: the signature comparison must fail when a parameter type
sits in another namespace than documented, as a C++ caller's link would; a name exported and not
documented fails the check of the whole interface, and no family's check."""
import contextlib
import io
import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402
from check_exports import check_signatures  # noqa: E402

STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
DOCUMENTED = [
    "zorv::aldrith::platform::SimCreate(zorv::aldrith::platform::DeviceType, int)",
    "zorv::aldrith::platform::SimSetPhysicsInput(zorv::aldrith::platform::DeviceType, int, std::string const&, double)",
    "zorv::aldrith::platform::can::GetCANbusList()",
    "zorv::aldrith::string_util::safe_memcpy_(unsigned char*, unsigned char const*, int, int)",
    "zorv::aldrith::string_util::safe_memcpy_(unsigned char*, unsigned char const*, unsigned int, unsigned int)",
]
# What c++filt prints for a library that matches DOCUMENTED, plus an unrelated export.
EXPORTED = [
    "zorv::aldrith::platform::SimCreate(zorv::aldrith::platform::DeviceType, int)",
    f"zorv::aldrith::platform::SimSetPhysicsInput(zorv::aldrith::platform::DeviceType, int, {STRING} const&, double)",
    "zorv::aldrith::platform::can::GetCANbusList[abi:cxx11]()",
    "zorv::aldrith::string_util::safe_memcpy_(unsigned char*, unsigned char const*, int, int)",
    "zorv::aldrith::string_util::safe_memcpy_(unsigned char*, unsigned char const*, unsigned int, unsigned int)",
    "zorv::aldrith::platform::Unlisted(int)",
]


def replaced(exports, old, new):
    return [new if e == old else e for e in exports]


class SignatureCheck(unittest.TestCase):
    def test_matching_exports_pass(self):
        self.assertEqual(check_signatures(DOCUMENTED, EXPORTED), [])

    def test_a_parameter_type_in_another_namespace_fails(self):
        wrong = "zorv::aldrith::platform::SimCreate(zorv::aldrith::protocol::DeviceType, int)"
        problems = check_signatures(DOCUMENTED, replaced(EXPORTED, EXPORTED[0], wrong))
        self.assertEqual(problems, [
            "documented signature not exported: " + DOCUMENTED[0],
            "exported with an undocumented signature: " + wrong,
        ])

    def test_a_missing_overload_fails(self):
        problems = check_signatures(DOCUMENTED, EXPORTED[:4] + EXPORTED[5:])
        self.assertEqual(problems, ["documented signature not exported: " + DOCUMENTED[4]])

    def test_a_function_not_exported_at_all_fails(self):
        problems = check_signatures(DOCUMENTED, EXPORTED[1:])
        self.assertEqual(problems, ["documented signature not exported: " + DOCUMENTED[0]])



class UndocumentedNames(unittest.TestCase):
    """A family that is exported whole beside a new family whose names are not documented yet."""
    LISTING = "c_Encoder_Create1 required\nc_Encoder_Destroy\n"
    EXPORTED = [(name, name) for name in ["c_Encoder_Create1", "c_Encoder_Destroy", "c_New_Create1", "c_New_Destroy"]]

    def run_check(self, options, exported=None):
        """check_exports.main over EXPORTED (or `exported`) and LISTING: (exit code, printed lines)."""
        with tempfile.TemporaryDirectory() as folder:
            listing = os.path.join(folder, "documented_exports.txt")
            with open(listing, "w", encoding="utf-8") as out:
                out.write(self.LISTING)
            argv = ["check_exports.py", "libzorv_aldrith.so", listing, *options]
            printed = io.StringIO()
            with mock.patch.object(check_exports, "exported_symbols", return_value=exported or self.EXPORTED), \
                    mock.patch.object(sys, "argv", argv), contextlib.redirect_stdout(printed):
                code = check_exports.main()
        return code, printed.getvalue().splitlines()

    def test_the_whole_interface_fails_for_each(self):
        self.assertEqual(self.run_check([]), (1, ["exported but not documented: c_New_Create1",
                                                  "exported but not documented: c_New_Destroy"]))

    def test_the_check_of_another_family_passes(self):
        self.assertEqual(self.run_check(["--family", "c_Encoder_=2"]), (0, ["as documented"]))

    def test_a_required_name_not_exported_fails_the_whole_interface(self):
        code, printed = self.run_check([], exported=self.EXPORTED[1:2])
        self.assertEqual((code, printed), (1, ["documented as required but not exported: c_Encoder_Create1"]))

if __name__ == "__main__":
    unittest.main()

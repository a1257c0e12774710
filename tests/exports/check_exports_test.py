#!/usr/bin/env python3
"""The signature comparison of check_exports.py on made-up export lists: it must fail when a parameter
type sits in another namespace than documented, as a C++ caller's link would."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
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


if __name__ == "__main__":
    unittest.main()

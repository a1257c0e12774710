"""The wire-format checker itself: it passes on fields and IDs read through protocol/ and lists each byte
offset, byte shift or byte mask written outside it, and each arbitration ID, ID part or ID mask written
by hand in any spelling, in every code folder but tests/ (and a family base typed again in protocol/)."""
import collections
import unittest

from checker_tree import ROOT, run_checker

# One case: a line alone in a function of its file (with other files beside it, `also`), and the form
# it must be listed under.
Case = collections.namedtuple("Case", "path line form also", defaults=({},))


def run(files):
    return run_checker("check_wire_formats.py", files)


class WireFormatCheck(unittest.TestCase):
    def assert_each_listed(self, cases):
        """Each case fails the check and is listed, with its form."""
        for case in cases:
            with self.subTest(path=case.path, line=case.line):
                result = run({case.path: f"void F() {{\n    {case.line}\n}}\n", **case.also})
                self.assertEqual(result.returncode, 1, result.stdout)
                listed = [out for out in result.stdout.splitlines() if out.startswith(f"{case.path}:2: {case.line}  [")]
                self.assertEqual(len(listed), 1, result.stdout)
                self.assertIn(case.form, listed[0].split("  [", 1)[1], listed[0])

    def assert_passes(self, files):
        result = run(files)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_fields_through_protocol_and_layouts_inside_it_pass(self):
        self.assert_passes({
            "protocol/frame.h": "constexpr int Get(const uint8_t* data) { return (data[0] << 8) | (data[1] & 0xFF); }\n",
            "lowlevel/a.cpp": "uint8_t data[8] = {};\nint v = protocol::ReadField(data, row::kValue);\n",
            "sim/core/b.cpp": "frame[diag::kOpAt] = op;  // was frame[0] << 8\nfor (int i = 0; i < 8; ++i) out[i] = data[i];\n",
            "diagnostics/c.cpp": "if (parts.size() == 2) query[parts[0]] = parts[1];\n",
            "sim/core/adler32.h": "uint32_t Value() const { return (b_ << 16) | a_; }\n",
            "platform/can/m.cpp": "protocol::WriteFlag(frame, common_frames::kRobotEnabled, enabled);\n",
            "capi/family.h": "if (capacity > 0) {\n    buffer[0] = '\\0';\n}\n",
            # Shifts and indices in texts are words, not code.
            "sim/core/physics_names.h": '{"FirmwareVersion", "(major << 8) | minor, whole 0..65535; data[3]"},\n',
        })

    def test_each_offset_or_shift_outside_protocol_is_listed(self):
        self.assert_each_listed([
            Case("lowlevel/a.cpp", "version = (data[0] << 8) | data[1];", "byte shift"),
            Case("sim/core/b.cpp", "out = static_cast<uint8_t>(value >> 16);", "byte shift"),
            Case("sim/core/c.h", "word |= uint32_t{image[at + i]} << (8 * i);", "byte shift"),
            Case("diagnostics/d.cpp", "low = static_cast<uint8_t>(length & 0xFF);", "byte mask"),
            Case("diagnostics/config2/e.cpp", "const uint8_t code = bytes[2];", "byte index"),
            Case("diagnostics/selftest/f.cpp", "txBuffer_[4] = n;", "byte index"),
            Case("lowlevel/g.cpp", "const int year = reply[15] + 256 * reply[16];", "byte index"),
            Case("platform/can/h.cpp", "frame[0] = enabled ? 1 : 0;", "byte index"),
            Case("capi/i.cpp", "const auto sub = static_cast<uint8_t>(subValue & 0xFF);", "byte mask"),
            Case("jni/j.cpp", "return c_F(handle, param, subValue & 0xFF);", "byte mask"),
            # The same numbers in other spellings.
            Case("lowlevel/k.cpp", "out = static_cast<uint8_t>(value >> 0x10);", "byte shift"),
            Case("lowlevel/l.cpp", "low = length & 0377u;", "byte mask"),
            Case("lowlevel/m.cpp", "const uint8_t code = bytes[0x2];", "byte index"),
        ])

    def test_the_forms_the_checker_caught_before_are_still_listed(self):
        self.assert_each_listed([
            Case("fuzz/a.cpp", "diag::DeviceRecord record(1, \"fuzz\", 0x02040003, 0);", "ID-sized number"),
            Case("examples/b.cpp", "// the encoder answers on 0x05041400", "ID-sized number"),
            Case("include/zorv_aldrith/c.h", "/* Model B when (baseArbId & 0x1040000) == 0x1040000. */",
                 "ID-sized number"),
            Case("platform/can/d.cpp", "bus.Receive(&id, 0x1FFFFFFF, data);", "ID mask"),
            Case("diagnostics/http/e.cpp", "const unsigned number = entry.keyId & 0x3F;",
                 "ID field cut or put together"),
            Case("lowlevel/f.cpp", "Descramble(data, static_cast<int>(arbId & 63));", "ID field cut or put together"),
            Case("diagnostics/control/g.h", "const uint32_t type = keyId >> 24;", "byte shift"),
            Case("platform/can/h.cpp", "const uint32_t apiClass = (arbId >> 10) & 63;", "ID field cut or put together"),
            Case("diagnostics/backend/i.cpp", "return family | (n & 0x3F);", "ID field cut or put together"),
            Case("diagnostics/backend/j.cpp", "return (key & ~0x3FF) | number;", "ID field cut or put together"),
        ])

    def test_each_form_the_checker_missed_is_listed(self):
        self.assert_each_listed([
            # Numbers in every spelling the compiler reads: digit separators, decimal, octal, binary, suffixes.
            Case("bench/a.cpp", "device.keyId = 0x0204'0000 | kDeviceNumber;", "ID-sized number"),
            Case("fuzz/b.cpp", "Listed(0x1504'0002, \"Tirrel 2\", true);", "ID-sized number"),
            Case("diagnostics/c.cpp", "const uint32_t key = 33816576 + n;", "ID-sized number"),
            Case("diagnostics/d.cpp", "const uint32_t key = 33'816'576;", "ID-sized number"),
            Case("sim/core/e.cpp", "const uint32_t key = 0201000000;", "ID-sized number"),
            Case("sim/core/f.cpp", "const uint32_t key = 0b10'0000'0100'0000'0000'0000'0000;", "ID-sized number"),
            Case("lowlevel/g.cpp", "const uint64_t key = 0x02040000ul + 0X2040003LLU;", "ID-sized number"),
            Case("capi/h.cpp", "char quote = '\\''; uint32_t id = 0x0204'0003;", "ID-sized number"),
            Case("jni/i.cpp", "const uint32_t slot = arbId & 0b111111;", "ID field cut or put together"),
            # ID arithmetic whatever the names.
            Case("sim/core/j.cpp", "out = kBase + (n << 6);", "ID field cut or put together"),
            Case("diagnostics/transport/k.cpp", "const uint32_t id = arbId + slot * 64;", "ID field cut or put together"),
            Case("diagnostics/backend/l.cpp", "const int number = deviceNumber % 64;", "ID field cut or put together"),
            Case("platform/can/m.cpp", "const uint32_t index = (frame >> 6) & 0xF;", "ID field cut or put together"),
            Case("examples/n.cpp", "const uint32_t base = 2u*16777216 + 4u*65536;", "ID field unit"),
            # ID parts named or made outside protocol/.
            Case("diagnostics/backend/o.cpp", "constexpr uint32_t kBlinkApi = 0x2840;", "ID-part constant"),
            Case("bench/p.cpp", "constexpr uint32_t kUnservedDeviceType = 0x0A;", "ID-part constant"),
            Case("diagnostics/backend/q.cpp", "if (deviceType == 11) return kModelQuillan;", "ID-part constant"),
            Case("sim/core/r.cpp", "constexpr uint32_t kDiagnosticClasses = 0xF000;", "ID-part constant"),
            Case("diagnostics/backend/s.h", "inline constexpr uint32_t kTrackedApiPart = 0xF400;", "ID-part constant"),
            Case("diagnostics/backend/t.cpp", "{protocol::DeviceFamilyId::kPowerPanel, BlinkWay::kPlain, {0x1C00, 1, {0x80}}},",
                 "API part beside an ID"),
            Case("lowlevel/u.cpp", "const uint32_t base = protocol::arbid::FamilyBase(0x0C);", "ID part from a literal"),
            Case("diagnostics/transport/v.h", "inline constexpr uint32_t kClass4 = protocol::arbid::ApiClassPart(4);",
                 "ID part from a literal"),
            Case("sim/core/w.cpp", "const uint32_t id = arbid::MakeId(kFamilyBase, 0x1440, n);", "ID part from a literal"),
            # No file, name or line is exempt.
            Case("diagnostics/config2/fields/unit_tables.cpp", "constexpr uint32_t kLastCodePoint = 0x0C040000;",
                 "ID-sized number"),
            Case("sim/core/adler32.h", "uint32_t Value() const { return (b_ << 16) | a_ | 0x15040000; }",
                 "ID-sized number"),
            Case("diagnostics/x.cpp", "const uint32_t id = 0x02040000 | n;", "ID-sized number",
                 also={"diagnostics/CMakeFiles/rules.make": "", "diagnostics/CMakeCache.txt": ""}),
        ])

    def test_each_number_of_id_size_outside_protocol_is_listed(self):
        # Every code folder is checked, the ones beside the library too, and a comment is no exception:
        # an ID written there is a second copy that goes stale.
        self.assert_each_listed([
            Case("networking/a.cpp", "constexpr uint32_t kChannel = 0x4F800;", "ID-sized number"),
            Case("bench/b.cpp", "can::CANbus_SendFrame(0x02040080 | n, data, 8, \"\", true);", "ID-sized number"),
            Case("sim/core/f.h", "double busVolts = 12;  // of frame 0x414C0", "ID-sized number"),
            Case("diagnostics/backend/g.h", "inline constexpr uint32_t kFlagConfigData = 0x20000;", "ID-sized number"),
            Case("platform/h.cpp", "constexpr uint32_t kAll = 0xFFFFFFFF;", "ID-sized number"),
            Case("tools/i.cpp", "const uint32_t id = 0x15042840 | number;", "ID-sized number"),
            Case("networking/j.cpp", "constexpr uint32_t kScatterMultiplier = 2654435769u;", "ID-sized number"),
            Case("examples/k.cpp", "puts(\"send it to 0x0204'0003\");", "ID-sized number"),
        ])

    def test_what_is_no_id_passes_by_its_form(self):
        self.assert_passes({
            # IDs and parts by their names in protocol/.
            "bench/a.cpp": "device.keyId = arbid::MakeId(FamilyRow(DeviceFamilyId::kMorvoQrk).FamilyBase(), 0, n);\n"
                           "const uint32_t key = arbid::MakeId(kmb::kFamilyBase, kmb::kStatusApi[0], 0);\n",
            # Counts and times in round decimals, floating numbers, values wider than an ID's word.
            "platform/clock.cpp": "steadyNs_ += ms * 1'000'000;\nconstexpr int kPairs = 2'000'000;\n"
                                  "constexpr double kTwoPow31 = 2147483648.0;\nconstexpr double kG = 1.0 / 16384e0;\n",
            "platform/can/rx_slot_index.h": "static constexpr uint64_t kFibonacciHashMultiplier = 0x9E3779B97F4A7C15ull;\n",
            # The exempt values, wherever they stand.
            "platform/canutil/bus_mgr.h": "static constexpr uint32_t kMaxStreamDepth = 65536;\n",
            "examples/installed/drive_motor.c": "#define _POSIX_C_SOURCE 199309L\n",
            # Code points as the characters they are.
            "diagnostics/config2/fields/unit_tables.cpp": "constexpr char32_t kLastCodePoint = U'\\U0010FFFF';\n",
            # A firmware version, a six-bit temperature, a UTF-8 lead byte: no ID on the line.
            "lowlevel/b.cpp": "if (version >= 0x0A00 && version <= 0x13FF) return;\n"
                              "const double celsius = (raw & 63) * 2.0;\nlength = 2, value = lead & 0x1F;\n",
            "sim/core/c.cpp": "constexpr int kDefaultFirmwareVersion = 0x1600;\nfor (int i = 0; i < 64; ++i) sum += i * 64;\n",
            # A count of device types, a fault bit named after the API, a call with a slot number.
            "platform/sim/d.h": 'static_assert(kDeviceTypeCount == 6, "one more kind");\n',
            "include/e.h": "ZA_TIRREL_FAULT_API = 1 << 1,\n",
            "diagnostics/selftest/f.cpp": "led::StatusAnimationSlotApiPart(3),\n",
        })

    def test_id_fields_through_arbitration_id_h_and_the_same_numbers_elsewhere_pass(self):
        # The narrow numbers of ID fields are everyday numbers too: without an ID on the line they
        # are some other field's, such as a UTF-8 byte, a ten-bit reading or a six-bit temperature.
        self.assert_passes({
            "protocol/arbitration_id.h": "constexpr uint32_t DeviceNumber(uint32_t id) { return id & 0x3F; }\n"
                                         "constexpr uint32_t ApiClass(uint32_t id) { return (id >> 10) & 63; }\n",
            "diagnostics/http/a.cpp": "const unsigned number = protocol::arbid::DeviceNumber(entry.keyId);\n",
            "diagnostics/config2/b.cpp": "length = 2, value = lead & 0x1F;\n",
            "capi/c.cpp": "if (analog) *value &= 0x3FF;\n",
            "lowlevel/d.cpp": "const double celsius = (raw & 63) * 2.0;\n",
            "sim/core/e.cpp": "constexpr int kMaxFirmwareVersion = 0xFFFF;\nconstexpr uint32_t kMaxDuty = 0x3FF;  // 1023\n",
            "platform/f.cpp": "const uint32_t id = arbid::MakeId(kFamilyBase, kApiPart, deviceNumber) | 0x40;\n",
        })

    def test_an_id_field_put_together_is_listed_whatever_its_names(self):
        self.assert_each_listed([
            Case("diagnostics/backend/a.cpp", "return family | (n & 0x3F);", "ID field cut or put together"),
            Case("bench/b.cpp", "const uint32_t frame = base | (i & 63);", "ID field cut or put together"),
            Case("lowlevel/c.cpp", "value = (value & ~0x3FF) | number;", "ID field cut or put together"),
            Case("sim/core/d.cpp", "out = first | slot << 6;", "ID field cut or put together"),
            Case("networking/e.cpp", "word |= n & 0x3F;", "ID field cut or put together"),
            Case("examples/f.cpp", "const uint32_t part = (cls << 10) | (index << 6);", "ID field cut or put together"),
            Case("fuzz/g.cpp", "device->keyId = (device->keyId & ~0x3Fu) | (newId & 0x3Fu);",
                 "ID field cut or put together"),
            Case("diagnostics/config2/fields/unit_tables.cpp", "value = (value << 6) | (byte & 0x3F);",
                 "ID field cut or put together"),
        ])

    def test_protocol_derives_family_bases_from_the_families_table(self):
        derived = {"protocol/expected_status_periods.h":
                   "constexpr uint32_t IoBoard(uint32_t part) { return FamilyRow(DeviceFamilyId::kGantrel).FamilyBase() | part; }\n"
                   "{IoBoard(0x1400), 100},\n{0x00041440, 20},\n",
                   "protocol/arbitration_id.h": "inline constexpr uint32_t kIdMask = 0x1FFFFFFF;\n"
                                                "// A family base such as 0x02040000.\n",
                   "protocol/common_frames.h": "inline constexpr uint32_t kRobotEnableId = 0x000401BF;\n"}
        self.assert_passes(derived)
        self.assert_each_listed([
            Case("protocol/expected_status_periods.h", "{0x03041400, 100},", "family base typed in protocol/"),
            Case("protocol/control_frame_check_bit.h", "return base == 0x01040080 || base == 0x02040080;",
                 "family base typed in protocol/"),
            Case("protocol/diag_transport.h", "constexpr uint32_t kDiscoveryPrimaryRxId = 0x0804'FC40;",
                 "family base typed in protocol/"),
        ])

    def test_tests_and_build_trees_are_not_checked(self):
        self.assert_passes({
            "tests/protocol/a_test.cpp": "EXPECT_EQ(Id(), 0x02041447u);\nEXPECT_EQ(data[0] << 8, 0x100);\n",
            "protocol/b.h": "inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kMorvoQrk).FamilyBase();\n",
            # A configured tree: its cache names the folder it lies in.
            "build/rel/CMakeCache.txt": f"CMAKE_CACHEFILE_DIR:INTERNAL={ROOT}/build/rel\n",
            "build/rel/generated/c.h": "#define ID 0x02040000\n",
            # A tree CMake is still configuring has no cache yet, but the system file it writes first.
            "build/install/CMakeFiles/3.25.1/CMakeSystem.cmake": "set(CMAKE_SYSTEM \"Linux\")\n",
            "build/install/CMakeFiles/3.25.1/CompilerIdC/CMakeCCompilerId.c": "#define V (n >> 24 & 0xFF)\n",
        })

    def test_a_folder_is_not_left_out_for_looking_like_a_build_tree(self):
        for also in ({"diagnostics/CMakeFiles/rules.make": ""},
                     {"diagnostics/CMakeCache.txt": ""},
                     {"diagnostics/CMakeCache.txt": f"CMAKE_CACHEFILE_DIR:INTERNAL={ROOT}/build\n"}):
            with self.subTest(also=also):
                result = run({"diagnostics/a.cpp": "const uint32_t id = 0x02040000 | n;\n", **also})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("diagnostics/a.cpp:1:", result.stdout)

    def test_an_exemption_is_of_a_value_and_an_allowance_of_its_own_text(self):
        # An allowed byte layout passes only in its own file, and only the allowed text there; any
        # other hit on its line is still listed.
        self.assertEqual(run({"sim/core/other.h": "uint32_t Value() const { return (b_ << 16) | a_; }\n"}).returncode, 1)
        self.assertEqual(run({"sim/core/adler32.h": "uint32_t Hi() const { return b_ >> 8; }\n"}).returncode, 1)
        self.assert_each_listed([
            Case("sim/core/adler32.h", "uint32_t Value() const { return (b_ << 16) | a_ | (x >> 8); }", "byte shift"),
            Case("sim/core/adler32.h", "uint32_t Value() const { return (b_ << 16) | a_ | (n << 6); }",
                 "ID field cut or put together"),
            # An allowance never excuses an ID form, even inside its own text.
            Case("fuzz/device_records_fuzz.cpp", "const uint32_t keyId = data[1] & 0x1F;", "ID field cut or put together"),
        ])
        # A value an exemption names passes as a number, not as an ID field's unit.
        self.assert_each_listed([Case("platform/a.cpp", "const uint32_t id = n * 65536;", "ID field unit")])


if __name__ == "__main__":
    unittest.main()

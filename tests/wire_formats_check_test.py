"""The wire-format checker itself: it passes on fields read through protocol/ and lists each byte offset,
byte shift or byte mask written outside it, each number of ID size and each arbitration-ID field cut or
put together by hand, in every code folder but protocol/ and tests/."""
import unittest

from checker_tree import run_checker


def run(files):
    return run_checker("check_wire_formats.py", files)


class WireFormatCheck(unittest.TestCase):
    def assert_each_listed(self, cases):
        """Each (path, line) alone in a function of its file fails the check and is listed."""
        for path, line in cases:
            with self.subTest(path=path, line=line):
                result = run({path: f"void F() {{\n    {line}\n}}\n"})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{path}:2: {line}", result.stdout)

    def test_fields_through_protocol_and_layouts_inside_it_pass(self):
        result = run({
            "protocol/frame.h": "constexpr int Get(const uint8_t* data) { return (data[0] << 8) | (data[1] & 0xFF); }\n",
            "lowlevel/a.cpp": "uint8_t data[8] = {};\nint v = protocol::ReadField(data, row::kValue);\n",
            "sim/core/b.cpp": "frame[diag::kOpAt] = op;  // was frame[0] << 8\nfor (int i = 0; i < 8; ++i) out[i] = data[i];\n",
            "diagnostics/c.cpp": "if (parts.size() == 2) query[parts[0]] = parts[1];\n",
            "sim/core/adler32.h": "uint32_t Value() const { return (b_ << 16) | a_; }\n",
            "platform/can/m.cpp": "protocol::WriteFlag(frame, common_frames::kRobotEnabled, enabled);\n",
            "capi/family.h": "if (capacity > 0) {\n    buffer[0] = '\\0';\n}\n",
        })
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_offset_or_shift_outside_protocol_is_listed(self):
        cases = [
            ("lowlevel/a.cpp", "version = (data[0] << 8) | data[1];"),
            ("sim/core/b.cpp", "out = static_cast<uint8_t>(value >> 16);"),
            ("sim/core/c.h", "word |= uint32_t{image[at + i]} << (8 * i);"),
            ("diagnostics/d.cpp", "low = static_cast<uint8_t>(length & 0xFF);"),
            ("diagnostics/config2/e.cpp", "const uint8_t code = bytes[2];"),
            ("diagnostics/selftest/f.cpp", "txBuffer_[4] = n;"),
            ("lowlevel/g.cpp", "const int year = reply[15] + 256 * reply[16];"),
            ("platform/can/h.cpp", "frame[0] = enabled ? 1 : 0;"),
            ("capi/i.cpp", "const auto sub = static_cast<uint8_t>(subValue & 0xFF);"),
            ("jni/j.cpp", "return c_F(handle, param, subValue & 0xFF);"),
        ]
        self.assert_each_listed(cases)

    def test_each_arbitration_id_field_cut_by_hand_is_listed(self):
        cases = [
            ("diagnostics/http/a.cpp", "const unsigned number = entry.keyId & 0x3F;"),
            ("lowlevel/b.cpp", "Descramble(data, static_cast<int>(arbId & 63));"),
            ("diagnostics/transport/c.h", "return row.id | (deviceNumber & 0x3F);"),
            ("diagnostics/backend/d.h", "constexpr uint32_t kDeviceNumberMask = 0x3F;"),
            ("diagnostics/control/e.h", "const uint32_t type = keyId >> 24;"),
            ("lowlevel/f.cpp", "if ((GetBaseID() & 0x1F000000) == kPellanType) return;"),
            ("diagnostics/backend/g.cpp", "record.deviceType = static_cast<uint8_t>((id >> 24) & 0x1F);"),
            ("platform/can/h.cpp", "const uint32_t apiClass = (arbId >> 10) & 63;"),
            ("sim/core/i.cpp", "const uint32_t apiPart = arbId & 0xFFC0u;"),
            ("sim/core/j.cpp", "const uint32_t index = (arbId >> 6) & 0xF;"),
            ("diagnostics/backend/k.cpp", "return (key & ~0x3FF) | number;"),
            ("diagnostics/transport/l.cpp", "if ((keyId & 0xFC00) == kRoutedClass) return;"),
            ("platform/can/m.cpp", "bus.Receive(&id, 0x1FFFFFFF, data);"),
            ("diagnostics/control/n.h", "static constexpr uint32_t kSessionMask = 0x1FFF003F;"),
            ("diagnostics/transport/o.cpp", "if ((arbId & 0x00FF0000) != kManufacturer) return false;"),
        ]
        self.assert_each_listed(cases)

    def test_id_fields_through_arbitration_id_h_and_the_same_numbers_elsewhere_pass(self):
        # The narrow numbers of ID fields are everyday numbers too: without an ID on the line they
        # are some other field's, such as a UTF-8 byte, a ten-bit reading or a six-bit temperature.
        result = run({
            "protocol/arbitration_id.h": "constexpr uint32_t DeviceNumber(uint32_t id) { return id & 0x3F; }\n"
                                         "constexpr uint32_t ApiClass(uint32_t id) { return (id >> 10) & 63; }\n",
            "diagnostics/http/a.cpp": "const unsigned number = protocol::arbid::DeviceNumber(entry.keyId);\n",
            "diagnostics/config2/b.cpp": "length = 2, value = lead & 0x1F;\n",
            "capi/c.cpp": "if (analog) *value &= 0x3FF;\n",
            "lowlevel/d.cpp": "const double celsius = (raw & 63) * 2.0;\n",
            "sim/core/e.cpp": "constexpr int kMaxFirmwareVersion = 0xFFFF;\nconstexpr uint32_t kMaxDuty = 0x3FF;  // 1023\n",
            "platform/f.cpp": "const uint32_t id = arbid::MakeId(kFamilyBase, kApiPart, deviceNumber) | 0x40;\n",
        })
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_number_of_id_size_outside_protocol_is_listed(self):
        # Every code folder is checked, the ones beside the library too, and a comment is no exception:
        # an ID written there is a second copy that goes stale.
        cases = [
            ("networking/a.cpp", "constexpr uint32_t kChannel = 0x4F800;"),
            ("bench/b.cpp", "can::CANbus_SendFrame(0x02040080 | n, data, 8, \"\", true);"),
            ("fuzz/c.cpp", "diag::DeviceRecord record(1, \"fuzz\", 0x02040003, 0);"),
            ("examples/d.cpp", "// the encoder answers on 0x05041400"),
            ("include/zorv_aldrith/e.h", "/* Model B when (baseArbId & 0x1040000) == 0x1040000. */"),
            ("sim/core/f.h", "double busVolts = 12;  // of frame 0x414C0"),
            ("diagnostics/backend/g.h", "inline constexpr uint32_t kFlagConfigWritable = 0x10000;"),
            ("platform/h.cpp", "constexpr uint32_t kAll = 0xFFFFFFFF;"),
            ("tools/i.cpp", "const uint32_t id = 0x15042840 | number;"),
        ]
        self.assert_each_listed(cases)

    def test_an_id_field_put_together_is_listed_whatever_its_names(self):
        cases = [
            ("diagnostics/backend/a.cpp", "return family | (n & 0x3F);"),
            ("bench/b.cpp", "const uint32_t frame = base | (i & 63);"),
            ("lowlevel/c.cpp", "value = (value & ~0x3FF) | number;"),
            ("sim/core/d.cpp", "out = first | slot << 6;"),
            ("networking/e.cpp", "word |= n & 0x3F;"),
            ("examples/f.cpp", "const uint32_t part = (cls << 10) | (index << 6);"),
            ("fuzz/g.cpp", "device->keyId = (device->keyId & ~0x3Fu) | (newId & 0x3Fu);"),
        ]
        self.assert_each_listed(cases)

    def test_exempt_folders_and_build_trees_are_not_checked(self):
        result = run({
            "tests/protocol/a_test.cpp": "EXPECT_EQ(Id(), 0x02041447u);\nEXPECT_EQ(data[0] << 8, 0x100);\n",
            "protocol/b.h": "inline constexpr uint32_t kFamilyBase = 0x02040000;\n",
            "build/rel/CMakeCache.txt": "",
            "build/rel/generated/c.h": "#define ID 0x02040000\n",
            # A tree CMake is still configuring has no cache yet.
            "build/install/CMakeFiles/3.25.1/CompilerIdC/CMakeCCompilerId.c": "#define V (n >> 24 & 0xFF)\n",
        })
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_named_constant_passes_only_as_its_listed_initialiser(self):
        # A number of ID size that is no ID is named for what it is and listed with its reason.
        multiplier = "static constexpr uint64_t kFibonacciHashMultiplier = 0x9E3779B97F4A7C15ull;\n"
        listed = run({
            "platform/can/rx_slot_index.h": multiplier,
            "diagnostics/config2/fields/unit_tables.cpp": "constexpr uint32_t kLastCodePoint = 0x10FFFF;\n",
        })
        self.assertEqual(listed.returncode, 0, listed.stdout + listed.stderr)
        for path, text in [
            ("platform/can/other.h", multiplier),
            ("platform/can/rx_slot_index.h", "uint64_t h = uint64_t{arbId} * 0x9E3779B97F4A7C15ull;\n"),
            ("diagnostics/config2/fields/unit_tables.cpp", "constexpr uint32_t kStatusFrame = 0x41400;\n"),
        ]:
            with self.subTest(path=path, text=text):
                self.assertEqual(run({path: text}).returncode, 1)

    def test_the_allow_list_is_narrow(self):
        # An allowed line passes only in its own file, and only the allowed text there.
        self.assertEqual(run({"sim/core/other.h": "uint32_t Value() const { return (b_ << 16) | a_; }\n"}).returncode, 1)
        self.assertEqual(run({"sim/core/adler32.h": "uint32_t Hi() const { return b_ >> 8; }\n"}).returncode, 1)
        utf8 = "value = (value << 6) | (byte & 0x3F);\n"
        self.assertEqual(run({"diagnostics/config2/fields/unit_tables.cpp": utf8}).returncode, 0)
        self.assertEqual(run({"diagnostics/config2/b.cpp": utf8}).returncode, 1)


if __name__ == "__main__":
    unittest.main()

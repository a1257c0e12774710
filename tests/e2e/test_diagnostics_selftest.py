"""The "selftest" action over real TCP on 127.0.0.1: simulated devices on the bus, found by the
backend's refresh, report their status frames through the product's diagnostics server."""
import json
import os
import unittest
import urllib.parse

from diag_harness import Host, connection, free_port, get, wait_until

MORVO_QRK, TIRREL_IMU, MORVO_ZD, VORTISK = 0, 2, 4, 5

DEFAULT_BUS = "This device is on the default or non-Busquill CAN Bus\n"
BUILD_FOOTER = "\nBuild:Aug 19 2022 15:51:06\nPress \"Refresh\" to close.\n"
CLEARS_FOOTER = "\"Light Device LED\" clears sticky faults.\n" + BUILD_FOOTER

QRK_AT_REST = DEFAULT_BUS + """Device NOT ENABLED!
Motor Type: Brushed
Mode:15:No Drive | Output:0.00% [0.00 V]
Motor Leads: M+/M- off
Coast during neutral
VCompEn:F CurrLimited:F

PID0 (primary)
  Feedback: Quad/MagEnc(rel)
  Pos: 0u   |   Vel: 0u/100ms
  Slot Select: 0
  Err: 0 u   |   iacc: 0 u-ms   |   derr: 0 u/ms

PID1 (aux)
  Feedback: Quad/MagEnc(rel)
  Pos: 0u   |   Vel: 0u/100ms
  Slot Select: 0
  Err: 0 u   |   iacc: 0 u-ms   |   derr: 0 u/ms

Quad/MagEnc(rel)
  Pos: 0u   |   Vel: 0u/100ms
  Pins: A: 0   |   B: 0   |   Idx: 1   |    IdxEdges:0

Analog: Pos: 0u   |   Vel: 0u/100ms   |   ADC:0   |   0.0 V

PulseWidth/MagEnc(abs)
  Pos: 0u   |   Vel: 0u/100ms
  Period: 4096.0 us
  Velocity(if Tachometer): 25000 u/100ms | 14648.00 RPM

Motion Profile Executer: 
  Output: Disabled
  Duration (ms): 0
  IsLast: F
  Buffer is Full: F
  TrajPt Count: 0
  Buffer holds Primary PID points (Aux PID not in use)

Motion Profile (primary)
  Targets:Pos: 0u   |   Vel: 0u/100ms
  ArbFeedFwd:0.00%
  Valid:F
  PID Slot:0

Motion Profile (aux)
  Targets:Pos: 0u   |   Vel: 0u/100ms
  ArbFeedFwd:0.00%
  Valid:F
  PID Slot:0

Gadgeteer device not plugged in.   Bitrate:0kbps.   Disconnect Count:0

Limit Switches
  Forward:Open
  Reverse:Open

Auto Zero Position Feature are disabled

I-Supply: 0.00A    |    Bus: 12.00V    |    Temp: 26C

Configurations
  Nominal Output: [0.00, 0.00]   |   Peak Output: [-1.00, 1.00]

FRC Locked:0

""" + CLEARS_FOOTER

VORTISK_AT_REST = DEFAULT_BUS + """Integrated Sensor:0.000 degrees
  Position:0.000 degrees
  Velocity:0.000 degrees per sec
  Absolute Position (unsigned):0.000 degrees
  On power cycle, sensor position resets to zero.

  Magnet Field Strength: Ideal
  Magnet LED is green.

Battery:12.00 V

FRC Locked:0
Robot is enabled:0

"Light Device LED" to clear sticky faults.
""" + BUILD_FOOTER


class SelfTestHost(Host):
    """The product with its server on a free port; simulated devices made on request."""

    def __init__(self):
        self.port = free_port()
        super().__init__([os.environ["SELFTEST_HOST"], str(self.port)])
        self.wait_for(r"^ready$")
        self.wait_for(r"^\[aldrith-diagnostics\] Server .* running on port: " + str(self.port) + "$")

    def command(self, text):
        self.send(text)
        return int(self.wait_for(r"^ok (-?\d+)$").group(1))

    def create(self, kind, number):
        assert self.command(f"create {kind} {number}") == 0

    def input(self, kind, number, name, value):
        assert self.command(f"input {kind} {number} {name} {value}") == 0, name


class SelfTestOverHttp(unittest.TestCase):
    def setUp(self):
        self.host = SelfTestHost()
        self.addCleanup(self.host.kill)
        self.addCleanup(self.host.finish)
        self.conn = connection(self.host.port)
        self.addCleanup(self.conn.close)

    def request(self, query):
        response, body = get(self.conn, "/?" + urllib.parse.urlencode(query))
        self.assertEqual(response.status, 200)
        return json.loads(body)

    def wait_listed(self, model, number):
        def listed():
            devices = self.request({"action": "getdevices"})["DeviceArray"]
            return any(d["Model"].lower() == model and d["ID"] == number for d in devices)
        if not wait_until(listed):
            self.fail(f"{model} {number} never listed")

    def self_test(self, model, number, shows=lambda text: True):
        """(error, report) of the device's self test once the device is listed and its report
        shows(text): a report holds only the status frames the host has received so far, and a
        loaded machine can list a device before its slower frames have arrived."""
        self.wait_listed(model, number)

        def read():
            reply = self.request({"model": model, "canbus": "", "id": number, "action": "selftest"})
            return reply["GeneralReturn"]["Error"], reply.get("SelfTest", "")
        return wait_until(read, lambda reply: shows(reply[1]))

    def assert_report(self, model, number, expected):
        self.assertEqual(self.self_test(model, number, lambda text: text == expected), (0, expected))

    def test_morvo_qrk_at_rest(self):
        self.host.create(MORVO_QRK, 3)
        self.assert_report("morvo qrk", 3, QRK_AT_REST)

    def test_morvo_qrk_enabled(self):
        self.host.create(MORVO_QRK, 3)
        self.host.command("enable 60000")
        self.assert_report("morvo qrk", 3, QRK_AT_REST.replace("Device NOT ENABLED!\n", "Device enabled\n"))

    def test_scrambled_status_frames_read_as_plain(self):
        for number, scheme in ((3, 1), (7, 2)):
            self.host.create(MORVO_QRK, number)
            self.host.input(MORVO_QRK, number, "ScrambleSelector", scheme)
        for number in (3, 7):
            with self.subTest(number=number):
                self.assert_report("morvo qrk", number, QRK_AT_REST)

    def test_closed_forward_limit_switch(self):
        self.host.create(MORVO_QRK, 3)
        self.host.input(MORVO_QRK, 3, "LimitSwitchForward", 1)
        expected = QRK_AT_REST.replace("  Forward:Open\n", "  Forward:Closed\n").replace(
            "Auto Zero Position Feature are disabled\n\n",
            "Auto Zero Position Feature are disabled\n\n"
            "Faults\n"
            "                (Fault)         (Now)   (Sticky) \n"
            "         Fwd Limit Switch:        1        1\n\n")
        self.assert_report("morvo qrk", 3, expected)

    def test_morvo_zd_brushless_lines(self):
        self.host.create(MORVO_ZD, 4)
        blocks = (
                "Device NOT ENABLED!\nMotor Type: Brushless\n",
                "Inverted: F  |  Drive Direction:counter-clockwise (positive), clockwise (negative).\n",
                "PID0 (primary)\n  Feedback: Integrated Sensor\n",
                "Integrated Sensor\n  Position:0.000 units\n  Velocity:0.000 units per 100ms\n"
                "  Absolute Position (unsigned):0.000 units\n  On power cycle, sensor position resets to zero.\n"
                "  Units Per Rotation: 2048\n",
                "I-Supply: 0.00A   |   I-Stator: 0.00A   |   Bus: 12.00V    |    Device Temp: 25C    |    "
                "CPU Temp: 25C\n")
        error, text = self.self_test("morvo zd", 4, lambda text: all(block in text for block in blocks))
        self.assertEqual(error, 0)
        for block in blocks:
            self.assertIn(block, text)
        self.assertNotIn("Quad/MagEnc(rel)\n  Pos", text)
        self.assertNotIn("Analog:", text)
        self.assertTrue(text.endswith(CLEARS_FOOTER))

    def test_imu_report(self):
        self.host.create(TIRREL_IMU, 5)
        lines = ("Quaternion (w,x,y,z): 1, 0, 0, 0\n", "Accel: (   0.00,    0.00, 16384.00) units\n",
                 "Faults:0\nStickyFlts:0\n")
        head = DEFAULT_BUS + "Description:Tirrel is running normally.\nTirrel State:Ready\n"
        tail = "\nFRC Locked:0\n\n" + CLEARS_FOOTER
        # The state and lock lines come from the general status frame, which a report made before its
        # first arrival leaves out: wait for it as for the others.
        error, text = self.self_test(
            "tirrel", 5,
            lambda text: text.startswith(head) and text.endswith(tail) and all(line in text for line in lines))
        self.assertEqual(error, 0)
        self.assertTrue(text.startswith(head), text)
        for line in lines:
            self.assertIn(line, text)
        self.assertTrue(text.endswith(tail), text)

    def test_encoder_report(self):
        self.host.create(VORTISK, 6)
        self.assert_report("vortisk", 6, VORTISK_AT_REST)

    def test_a_device_not_listed_has_no_report(self):
        reply = self.request({"model": "morvo qrk", "canbus": "", "id": 9, "action": "selftest"})
        self.assertEqual(reply["GeneralReturn"]["Error"], -120)
        self.assertNotIn("SelfTest", reply)


if __name__ == "__main__":
    unittest.main()

"""'control' and 'plot' over HTTP against a simulated motor controller listed in the front end."""
import json
import os
import time
import unittest

from diag_harness import WAIT_SECONDS, Host, connection, get, wait_until

DEVICE = "/?model=morvoqrk&canbus=&id=3"
DRIVE = DEVICE + "&action=control&controlen=true&nonfrcroboten=true&controlmode=0&demand0={}"


class ControlHost(Host):
    """The front end with a simulated MorvoQRK, device number 3."""

    def __init__(self):
        super().__init__([os.environ["CONTROL_HOST"]])
        self.port = int(self.wait_for(r"^port (\d+)$").group(1))

    def physics(self, name):
        self.send("physics " + name)
        return float(self.wait_for(r"^physics " + name + r" (\S+)$").group(1))

    def frames(self):
        self.send("frames")
        return int(self.wait_for(r"^frames (\d+)$").group(1))

    def simulated_ms(self):
        """Milliseconds of its own time the device has run so far."""
        self.send("simms")
        return int(self.wait_for(r"^simms (\d+)$").group(1))

    def wait_for_simulated_ms(self, ms):
        """True once the device has run ms more of its own time; bounded only to end a failing test."""
        until = self.simulated_ms() + ms
        return wait_until(self.simulated_ms, lambda now: now >= until) >= until

    def wait_for_physics(self, name, test):
        """The value once test(value) holds; the wait is bounded only to end a failing test."""
        return wait_until(lambda: self.physics(name), test)


class ControlAndPlot(unittest.TestCase):
    def setUp(self):
        self.host = ControlHost()
        self.conn = connection(self.host.port)

    def tearDown(self):
        self.conn.close()
        self.host.finish()

    def request(self, target):
        response, body = get(self.conn, target)
        self.assertEqual(response.status, 200)
        return json.loads(body)

    def drive(self, demand):
        """Keeps the motor driven until it turns the asked way; returns the last reply."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            reply = self.request(DRIVE.format(demand))
            self.assertEqual(reply["GeneralReturn"]["Error"], 0, reply)
            if demand * self.host.physics("Velocity") > 0 or time.monotonic() > deadline:
                return reply
            time.sleep(0.02)

    def test_control_drives_both_ways_and_the_motor_stops_after_the_last_request(self):
        self.assertEqual(self.host.physics("AppliedMode"), 15)
        self.drive(600)
        self.assertGreater(self.host.physics("Velocity"), 0)
        self.assertEqual(self.host.physics("Demand0"), 600)
        self.drive(-600)
        self.assertLess(self.host.physics("Velocity"), 0)
        self.assertEqual(self.host.physics("Demand0"), -600)

        # The last request: the frame goes out on at most nine more ticks (90 ms), and the device
        # drops a command 100 ms after its last frame, so it stops within 200 ms of device time.
        before = self.host.frames()
        self.assertEqual(self.host.wait_for_physics("AppliedMode", lambda v: v == 15), 15)
        after = self.host.frames()
        self.assertLessEqual(after - before, 9)
        self.assertEqual(self.host.physics("OutputPercent"), 0)
        # Twice the deadman of the device's own time later: a sender that kept going would show.
        self.assertTrue(self.host.wait_for_simulated_ms(200))
        self.assertEqual(self.host.frames(), after, "no frame after the deadman")

    def test_plot_returns_output_and_sensor_points(self):
        self.drive(500)
        # A request that comes later than the deadman lets the motor fall to neutral, which a loaded
        # machine can make happen at any time: wait until a plot shows the motor driven.
        def driven_plot():
            self.request(DRIVE.format(500))
            return self.request(DEVICE + "&action=plot")

        def shows_drive(reply):
            names = {name for point in reply["Points"] for name in point}
            driven = any(point.get("MotorOutput", 0) > 0.3 for point in reply["Points"])
            return {"MotorOutput", "SensorPos"} <= names and driven

        reply = wait_until(driven_plot, shows_drive)
        self.assertEqual(reply["GeneralReturn"]["Error"], 0)
        self.assertEqual(reply["Channels"], 3)
        self.assertEqual(reply["Count"], len(reply["Points"]))
        output = [p["MotorOutput"] for p in reply["Points"] if "MotorOutput" in p]
        sensor = [p for p in reply["Points"] if "SensorPos" in p]
        self.assertTrue(output and sensor, reply)
        self.assertGreater(max(output), 0.3)
        self.assertTrue(all({"SensorVel", "Current"} <= set(p) for p in sensor))
        ordinals = [p["Ordinal"] for p in reply["Points"]]
        self.assertEqual(ordinals, sorted(ordinals))

        refused = self.request("/?model=morvoqrk&canbus=&id=4&action=plot")
        self.assertEqual(refused["GeneralReturn"]["Error"], -120)


if __name__ == "__main__":
    unittest.main()

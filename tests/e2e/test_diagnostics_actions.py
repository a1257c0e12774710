"""The device and config actions over HTTP on 127.0.0.1, against simulated devices of every kind that
the product's own backend finds and lists."""
import copy
import json
import os
import shutil
import subprocess
import time
import unittest
import urllib.parse

from diag_harness import WAIT_SECONDS, Host, connection, free_port, get, wait_until

SEARCH_DIRECTORY = "/tmp/zorv/"
GOLDEN_DIR = os.environ.get("GOLDEN_DIR", os.path.join(os.path.dirname(__file__), "..", "config2", "golden"))

# (kind, number, model text of the query, golden factory document or None)
# Where a device hears transport requests: its family's bits, the request part, its number.
FAMILY_BITS = {"MorvoQRK": 0x02040000}
TP_REQUEST_PART = 0xF900
QRK = ("MorvoQRK", 3, "morvo qrk")
TVK = ("PellanTVK", 4, "pellan tvk")
ZD = ("MorvoZD", 7, "morvo zd")
ENCODER = ("Vortisk", 1, "vortisk")
IMU = ("TirrelIMU", 2, "tirrel")
IMU2 = ("TirrelIMU", 5, "tirrel 2")
NO_CONFIG_READ = ("MorvoQRK", 9, "morvo qrk")
ALL = [QRK, TVK, ZD, ENCODER, IMU, IMU2, NO_CONFIG_READ]
GOLDEN = {QRK: "factory.morvo_qrk.json", TVK: "factory.pellan_tvk.json", ZD: "factory.morvo_zd.json",
          ENCODER: "factory.vortisk.json", IMU: "factory.tirrel.json"}

# Ops of the diagnostic transport that "IgnoreDiagOp" makes a device neither act on nor answer.
OP_SET_ID, OP_CONFIG_WRITE, OP_CONFIG_COMMAND, OP_SET_NAME = 0xBD, 0xC4, 0xC5, 0xC7

TIRREL2_ZEROS = {
    "Feature Enable/Disable": {"Enable Compass": False, "Disable Temperature Compensation": False,
                               "Disable No Motion Calibration": False},
    "Mounting Orientation": {"Yaw Pose": 0.0, "Pitch Pose": 0.0, "Roll Pose": 0.0},
    "Gyro Sensitivities": {"Yaw Error About X": 0.0, "Yaw Error About Y": 0.0, "Yaw Error About Z": 0.0},
    "Custom Params": {"Custom Param 0": 0, "Custom Param 1": 0},
}


def golden(device):
    with open(os.path.join(GOLDEN_DIR, GOLDEN[device])) as f:
        return json.load(f)


def values_of(document, group_name):
    return next(g["Values"] for g in document["Configs"] if g["Name"] == group_name)


def slot_values(document, slot):
    return next(g["Values"] for g in document["Configs"] if g["Type"] == "SlotGroup" and g["Ordinal"] == slot)


def values_by_group(document):
    return {g["Name"]: g["Values"] for g in document["Configs"]}


def multipart(document_text, boundary="ZorvBoundary42"):
    """A body as standard clients send one file: a part with its header lines."""
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"config.json\"\r\n"
            f"Content-Type: application/json\r\n\r\n{document_text}\r\n--{boundary}--\r\n").encode()
    return body, f"multipart/form-data; boundary={boundary}"


class ActionsHost(Host):
    """The product's server with the simulated devices, once its backend lists all of them."""

    def __init__(self):
        self.port = free_port()
        super().__init__([os.environ["ACTIONS_HOST"], str(self.port)])
        self.wait_for(r"^ready$")

    def physics(self, device, name):
        self.send(f"physics {device[0]} {device[1]} {name}")
        return float(self.wait_for(r"^physics " + name + r" (\S+)$").group(1))

    def input(self, device, name, value):
        self.send(f"input {device[0]} {device[1]} {name} {value}")
        return int(self.wait_for(r"^input (-?\d+)$").group(1))

    def set_unit(self, number, unit, coefficient):
        self.send(f"setunit {number} {unit} {coefficient!r}")
        return int(self.wait_for(r"^setunit (-?\d+)$").group(1))

    def get_unit(self, number):
        self.send(f"getunit {number}")
        match = self.wait_for(r"^getunit (-?\d+) (\S+) (.*)$")
        return int(match.group(1)), float(match.group(2)), match.group(3)

    def kp(self, device, value):
        """c_MotController_Config_kP of slot 0."""
        self.send(f"kp {device[0]} {device[1]} {value!r}")
        return int(self.wait_for(r"^kp (-?\d+)$").group(1))

    def config_set(self, device, param, ordinal, value):
        """The family's ConfigSetParameter."""
        self.send(f"cset {device[0]} {device[1]} {param} {ordinal} {value!r}")
        return int(self.wait_for(r"^cset (-?\d+)$").group(1))

    def config_get(self, device, param, ordinal):
        """The family's ConfigGetParameter: (result, value)."""
        self.send(f"cget {device[0]} {device[1]} {param} {ordinal}")
        match = self.wait_for(r"^cget (-?\d+) (\S+)$")
        return int(match.group(1)), float(match.group(2))

    def frames_seen(self, arb_id):
        self.send(f"seen {arb_id:x}")
        match = self.wait_for(r"^seen (\d+) (\S+)$")
        return int(match.group(1)), match.group(2)

    def requests_seen(self, device):
        """Transport requests the device was sent so far: every refresh reads it. A device hears them
        on its slot, which a new device ID leaves as it was."""
        return self.frames_seen(FAMILY_BITS[device[0]] | TP_REQUEST_PART | device[1])[0]


class DeviceActionsOverHttp(unittest.TestCase):
    def setUp(self):
        self.host = ActionsHost()
        self.addCleanup(self.host.kill)
        self.conn = None
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            try:
                if len(self.devices()) >= len(ALL) and all(self.config_read(d) for d in ALL if d != NO_CONFIG_READ):
                    break
            except OSError:
                self.conn = None
            time.sleep(0.05)
        self.assertEqual(len(self.devices()), len(ALL), self.devices())
        self.files = []

    def tearDown(self):
        for path in self.files:
            if os.path.lexists(path):
                os.unlink(path)
        if self.conn:
            self.conn.close()
        self.host.finish()

    # --- requests ---
    def request(self, method, target, body=None, headers=None):
        if self.conn is None:
            self.conn = connection(self.host.port)
        self.conn.request(method, target, body=body, headers=headers or {})
        response = self.conn.getresponse()
        self.assertEqual(response.status, 200)
        return json.loads(response.read())

    def action(self, device, action, **keys):
        query = urllib.parse.urlencode({"model": device[2], "canbus": "", "id": device[1], "action": action, **keys},
                                       quote_via=urllib.parse.quote)
        return self.request("GET", "/?" + query)

    def post_config(self, device, document_text):
        body, content_type = multipart(document_text)
        query = urllib.parse.urlencode({"model": device[2], "canbus": "", "id": device[1], "action": "setconfig"},
                                       quote_via=urllib.parse.quote)
        return self.request("POST", "/?" + query, body, {"Content-Type": content_type})

    def devices(self):
        return self.request("GET", "/?action=getdevices")["DeviceArray"]

    def listed(self, device, number=None):
        number = device[1] if number is None else number
        return [d for d in self.devices() if d["Model"].lower() == device[2] and d["ID"] == number]

    def config_read(self, device):
        return self.action(device, "getconfig")["GeneralReturn"]["Error"] == 0

    def unit_values(self):
        """The encoder's unit group as getconfig answers it (None while there is no document)."""
        device = self.action(ENCODER, "getconfig")["Device"]
        return device and values_of(device, "Unit Coefficient And String")

    def wait_until(self, condition):
        return wait_until(condition)

    def write_file(self, name, text):
        os.makedirs(SEARCH_DIRECTORY, exist_ok=True)
        path = SEARCH_DIRECTORY + name
        self.files.append(path)
        with open(path, "w") as f:
            f.write(text)
        return path

    def unique(self, stem):
        return f"actions-{os.getpid()}-{self.host.port}-{stem}"

    def error(self, reply):
        return reply["GeneralReturn"]["Error"]

    # --- device commands ---
    def test_blink_factory_default_and_calibration(self):
        self.assertEqual(self.host.physics(QRK, "BlinkCount"), 0)
        reply = self.action(QRK, "blink")
        self.assertEqual(reply["GeneralReturn"], {"Action": "blink", "CANbus": "", "Error": 0,
                                                  "ErrorMessage": "ZORV_DI_OKAY", "ID": 3, "Model": "morvo qrk"})
        self.assertEqual(self.host.physics(QRK, "BlinkCount"), 1)

        changed = golden(QRK)
        values_of(changed, "Motor Output")["Neutral Mode"] = 2
        self.assertEqual(self.error(self.post_config(QRK, json.dumps(changed))), 0)
        self.assertEqual(self.error(self.action(QRK, "factorydef")), 0)
        self.wait_until(lambda: self.action(QRK, "getconfig")["Device"] == golden(QRK))
        self.assertEqual(self.action(QRK, "getconfig")["Device"], golden(QRK), "the refresh reads the factory image")

        self.assertEqual(self.error(self.action(QRK, "entercal", caltype=3)), -125, "only the IMU calibrates")

    def test_set_name_lists_and_reads_back_the_first_197_characters(self):
        name = "".join("Nm-" + str(i % 10) for i in range(63))[:250]
        self.assertEqual(len(name), 250)
        reply = self.action(QRK, "setname", newname=name)
        self.assertEqual(self.error(reply), 0)
        self.assertEqual(reply["NewName"], name)
        kept = name[:197]
        self.assertEqual(self.listed(QRK)[0]["Name"][:63], kept[:63])
        # Later refreshes read the name back from the device.
        requests = self.host.requests_seen(QRK)
        self.assertTrue(self.wait_until(lambda: self.host.requests_seen(QRK) >= requests + 3))
        self.assertEqual(self.listed(QRK)[0]["Name"][:63], kept[:63])

    def test_set_id_refuses_63_and_moves_a_device_to_5(self):
        refused = self.action(QRK, "setid", newid=63)
        self.assertEqual(refused["GeneralReturn"]["ErrorMessage"], "ZORV_DI_NodeIsInvalid")
        self.assertEqual(refused["NewID"], 63)
        self.assertTrue(self.listed(QRK))

        reply = self.action(QRK, "setid", newid=5)
        self.assertEqual(self.error(reply), 0)
        self.assertEqual(reply["NewID"], 5)
        self.assertEqual(self.host.physics(QRK, "DeviceId"), 5)
        self.assertTrue(self.wait_until(lambda: self.listed(QRK, 5) and not self.listed(QRK)))
        # Several refreshes later it is still there, under its new number only.
        requests = self.host.requests_seen(QRK)
        self.assertTrue(self.wait_until(lambda: self.host.requests_seen(QRK) >= requests + 3))
        self.assertEqual(len(self.listed(QRK, 5)), 1)
        self.assertFalse(self.listed(QRK))
        self.assertEqual(self.error(self.request("GET", "/?model=morvo%20qrk&canbus=&id=5&action=blink")), 0)

    def test_unanswered_commands_report_their_codes(self):
        document = json.dumps(golden(QRK))
        cases = [(OP_SET_ID, lambda: self.action(QRK, "setid", newid=6), -109),
                 (OP_SET_NAME, lambda: self.action(QRK, "setname", newname="x"), -113),
                 (OP_CONFIG_COMMAND, lambda: self.action(QRK, "factorydef"), -130),
                 (OP_CONFIG_WRITE, lambda: self.post_config(QRK, document), -133)]
        for op, run, code in cases:
            with self.subTest(op=hex(op)):
                self.assertEqual(self.host.input(QRK, "IgnoreDiagOp", op), 0)
                self.assertEqual(self.error(run()), code)
                self.assertEqual(self.host.input(QRK, "IgnoreDiagOp", 0), 0)

    # --- drive and plot ---
    def test_control_and_plot_reach_a_controller_the_backend_listed(self):
        def drive(demand):
            reply = self.action(QRK, "control", controlen="true", nonfrcroboten="true", controlmode=0,
                                demand0=demand)
            self.assertEqual(self.error(reply), 0, reply)
            return demand * self.host.physics(QRK, "Velocity") > 0

        self.assertTrue(self.wait_until(lambda: drive(600)), "the listed controller turns forwards")
        self.assertTrue(self.wait_until(lambda: drive(-600)), "and backwards")

        def plotted():
            drive(500)
            reply = self.action(QRK, "plot")
            return "MotorOutput" in {name for point in reply["Points"] for name in point} and reply
        reply = self.wait_until(plotted)
        self.assertTrue(reply, "the plot shows the output")
        self.assertEqual(self.error(reply), 0)
        self.assertEqual(reply["Count"], len(reply["Points"]))

        self.assertEqual(self.error(self.action(ENCODER, "control", controlen="true")), -125, "an encoder has no motor")

    def test_get_config_before_a_config_read(self):
        reply = self.action(NO_CONFIG_READ, "getconfig")
        self.assertEqual(reply["GeneralReturn"]["ErrorMessage"], "ZORV_DI_NoConfigs")
        self.assertIsNone(reply["Device"])

    def test_mount_pose_calibration_frame_carries_only_the_device_number(self):
        for query_id in ("5", "261"):  # 261 finds device 5 (id & 0xFF)
            reply = self.request("GET", f"/?model=tirrel%202&canbus=&id={query_id}&action=calmountpose")
            self.assertEqual(self.error(reply), 0)
        self.assertEqual(self.host.frames_seen(0x15042845), (2, "0100000000000000"))
        self.assertEqual(self.host.frames_seen(0x15042945)[0], 0)

    # --- configs ---
    def test_each_model_answers_its_factory_document_and_takes_a_changed_one(self):
        changes = {QRK: ("Motor Output", "Neutral Mode", 1), TVK: ("Slot 1", "I Zone", 250),
                   ZD: ("Custom Params", "Custom Param 0", 99), ENCODER: ("Custom Params", "Custom Param 1", 5),
                   IMU: ("General", "Invert", 1)}
        for device, (group, key, value) in changes.items():
            with self.subTest(model=device[2]):
                factory = self.action(device, "getconfig")
                self.assertEqual(self.error(factory), 0)
                self.assertEqual(factory["Device"], golden(device))
                changed = copy.deepcopy(factory["Device"])
                values_of(changed, group)[key] = value
                reply = self.post_config(device, json.dumps(changed))
                self.assertEqual(self.error(reply), 0, reply)
                self.assertEqual(values_of(reply["Device"], group)[key], value)
                self.assertEqual(self.action(device, "getconfig")["Device"], reply["Device"])

    def test_refused_value_leaves_the_device_unchanged(self):
        refused = golden(ENCODER)
        values_of(refused, "Unit Coefficient And String")["Sensor Coefficient"] = -1
        reply = self.post_config(ENCODER, json.dumps(refused))
        self.assertEqual(reply["GeneralReturn"]["ErrorMessage"], "ZORV_DI_InvalidJson")
        self.assertEqual(reply["Device"], refused)
        self.assertEqual(self.host.get_unit(1), (0, 360 / 4096, "degrees"))
        self.assertEqual(self.action(ENCODER, "getconfig")["Device"], golden(ENCODER))

    def test_encoder_unit_both_ways_with_the_c_api(self):
        self.assertEqual(self.host.set_unit(1, "rotations", 1 / 4096), 0)
        expected = {"Unit String": "rotations", "Sensor Coefficient": 1 / 4096, "Sensor Time Base": 1}
        unit_group = "Unit Coefficient And String"
        self.wait_until(lambda: self.unit_values() == expected)
        self.assertEqual(self.unit_values(), expected, "the refresh reads the unit the C API set")

        document = self.action(ENCODER, "getconfig")["Device"]
        values_of(document, unit_group).update({"Unit String": "inches", "Sensor Coefficient": 0.5})
        self.assertEqual(self.error(self.post_config(ENCODER, json.dumps(document))), 0)
        self.assertEqual(self.host.get_unit(1), (0, 0.5, "inches"))

    def slot0_kp(self, device):
        """Slot 0's kP as getconfig answers it (None while there is no document)."""
        document = self.action(device, "getconfig")["Device"]
        return document and slot_values(document, 0)["kP"]

    def test_a_gain_is_one_value_for_the_c_api_and_the_config_tool(self):
        slot0_kp_param = 310
        for device in (QRK, TVK, ZD):
            with self.subTest(model=device[2]):
                self.assertEqual(self.host.kp(device, 0.2), 0)
                near = lambda: (kp := self.slot0_kp(device)) is not None and abs(kp - 0.2) < 1e-6
                self.wait_until(near)
                self.assertAlmostEqual(self.slot0_kp(device), 0.2, delta=1e-6, msg="getconfig shows the C API's gain")

                document = self.action(device, "getconfig")["Device"]
                slot_values(document, 0)["kP"] = 0.5
                self.assertEqual(self.error(self.post_config(device, json.dumps(document))), 0)
                self.assertEqual(self.host.config_get(device, slot0_kp_param, 0), (0, 0.5),
                                 "the C API reads the gain setconfig wrote")

    def test_a_custom_parameter_of_the_second_imu_model_is_one_value_for_both(self):
        custom = lambda: (d := self.action(IMU2, "getconfig")["Device"]) and values_of(d, "Custom Params")
        self.assertEqual(self.host.config_set(IMU2, 831, 0, 7), 0)
        self.wait_until(lambda: custom() and custom()["Custom Param 0"] == 7)
        self.assertEqual(custom(), {"Custom Param 0": 7, "Custom Param 1": 0}, "getconfig shows the C API's value")

        document = self.action(IMU2, "getconfig")["Device"]
        values_of(document, "Custom Params")["Custom Param 1"] = -42
        self.assertEqual(self.error(self.post_config(IMU2, json.dumps(document))), 0)
        self.assertEqual(self.host.config_get(IMU2, 832, 0), (0, -42.0), "the C API reads what setconfig wrote")

    def test_set_config_of_the_get_config_document_from_a_file_and_a_multipart_post(self):
        document = self.action(QRK, "getconfig")["Device"]
        name = self.unique("qrk.json")
        self.write_file(name, json.dumps(document, indent=4))
        from_file = self.action(QRK, "setconfig", file=name)
        self.assertEqual(self.error(from_file), 0)
        self.assertEqual(from_file["Device"], document)

        posted = self.post_config(QRK, json.dumps(document))
        self.assertEqual(self.error(posted), 0)
        self.assertEqual(posted["Device"], document)
        self.assertEqual(posted["GeneralReturn"]["POSTResponse"], "model=morvo%20qrk&canbus=&id=3&action=setconfig"
                         .replace("%20", " "))

        if shutil.which("curl"):
            with open(SEARCH_DIRECTORY + name) as f:
                self.assertEqual(json.load(f), document)
            out = subprocess.run(["curl", "-s", "-F", f"file=@{SEARCH_DIRECTORY + name}",
                                  f"http://127.0.0.1:{self.host.port}/?model=morvo%20qrk&canbus=&id=3&action=setconfig"],
                                 capture_output=True, timeout=WAIT_SECONDS, check=True)
            self.assertEqual(self.error(json.loads(out.stdout)), 0)

    def test_set_config_refuses_unsafe_files(self):
        name = self.unique("valid.json")
        target = self.write_file(name, json.dumps(golden(QRK)))
        link = SEARCH_DIRECTORY + self.unique("link.json")
        os.symlink(target, link)
        self.files.append(link)
        fifo = SEARCH_DIRECTORY + self.unique("fifo")
        os.mkfifo(fifo)
        self.files.append(fifo)
        for file_key in ("../../etc/passwd", "..%2f" + name, os.path.basename(link), os.path.basename(fifo)):
            with self.subTest(file=file_key):
                reply = self.request("GET", f"/?model=morvo%20qrk&canbus=&id=3&action=setconfig&file={file_key}")
                self.assertEqual(reply["GeneralReturn"]["Error"], -128)
                self.assertNotIn("Device", reply)

    def test_read_back_that_differs_is_a_mismatch(self):
        for device in (QRK, IMU2):
            with self.subTest(model=device[2]):
                document = self.action(device, "getconfig")["Device"]
                self.assertEqual(self.host.input(device, "ConfigReadBackDiffers", 1), 0)
                reply = self.post_config(device, json.dumps(document))
                self.assertEqual(reply["GeneralReturn"]["ErrorMessage"], "ZORV_DI_ConfigReadWriteMismatch")
                self.assertNotEqual(reply["Device"], document)
                self.assertEqual(self.error(self.post_config(device, json.dumps(document))), 0, "once only")

    def test_second_imu_model_is_schema_coded(self):
        listed = self.listed(IMU2)
        self.assertEqual(listed[0]["Model"], "tirrel 2")
        zeros = self.action(IMU2, "getconfig")
        self.assertEqual(self.error(zeros), 0)
        self.assertEqual(values_by_group(zeros["Device"]), TIRREL2_ZEROS)

        changed = copy.deepcopy(zeros["Device"])
        values_of(changed, "Mounting Orientation").update({"Yaw Pose": 0.1, "Roll Pose": -2.5})
        values_of(changed, "Feature Enable/Disable")["Disable No Motion Calibration"] = True
        values_of(changed, "Custom Params")["Custom Param 1"] = -42
        reply = self.post_config(IMU2, json.dumps(changed))
        self.assertEqual(self.error(reply), 0, reply)
        expected = copy.deepcopy(TIRREL2_ZEROS)
        expected["Mounting Orientation"].update({"Yaw Pose": 0.10000000149011612, "Roll Pose": -2.5})
        expected["Feature Enable/Disable"]["Disable No Motion Calibration"] = True
        expected["Custom Params"]["Custom Param 1"] = -42
        self.assertEqual(values_by_group(reply["Device"]), expected)
        self.assertIn('"Yaw Pose": 0.10000000149011612', json.dumps(reply["Device"]))

        partial = self.post_config(IMU2, json.dumps({"Configs": [{"Values": {"Pitch Pose": 3.0}}]}))
        self.assertEqual(self.error(partial), 0, partial)
        expected["Mounting Orientation"]["Pitch Pose"] = 3.0
        self.assertEqual(values_by_group(partial["Device"]), expected, "the rest is kept")

        wrong_kind = {"Configs": [{"Values": {"Enable Compass": 1}}]}
        refused = self.post_config(IMU2, json.dumps(wrong_kind))
        self.assertEqual(self.error(refused), -2)
        self.assertEqual(refused["Device"], wrong_kind)
        self.assertEqual(values_by_group(self.action(IMU2, "getconfig")["Device"]), expected)


if __name__ == "__main__":
    unittest.main()

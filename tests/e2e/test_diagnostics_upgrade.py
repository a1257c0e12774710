"""'fieldupgrade' and 'progress' over HTTP: the diagnostics server finds a simulated motor controller
by itself and flashes it through the device's bootloader."""
import json
import os
import stat
import threading
import time
import unittest
import zlib

from diag_harness import WAIT_SECONDS, Host, connection, free_port, get, wait_until

ZORV_DIR = "/tmp/zorv/"
NAME = "Morvo QRK (Device ID 3)"
DEVICE = "/?model=morvo+qrk&canbus=&id=3"
PRODUCT = 9
# The server's device inventory once it has settled: the slot map it rebuilt after its start-up pause
# stays. Until then a reply that comes while that map is being rebuilt is dropped, and an upgrade
# begun that early can lose an acknowledgement.
INVENTORY_SETTLED = 7
# The percent a progress query may show: the fixed steps and the sectors' share.
STEPS = {0, 2, 3, 4, 6, 8, 10, 93, 96, 97, 99} | set(range(11, 90))


def firmware(version=0x1700, product=PRODUCT, sectors=3, magic=0xAA):
    """A firmware file and the data bytes of its sectors. The application names its version at the
    start of its first sector, as the simulated devices read it: "ZAPP" and the version big-endian."""
    data = bytearray()
    body = bytearray()
    for s in range(sectors):
        sector = bytes((s * 31 + i * 7 + (i >> 8)) & 0xFF for i in range(0x600))
        if s == 0:
            sector = b"ZAPP" + version.to_bytes(2, "big") + sector[6:]
        body += bytes([0xAA]) + (0x8000 + s * 0x600).to_bytes(4, "little") + (0x600).to_bytes(4, "little") + sector
        data += sector
    header = bytes([magic, version >> 8, version & 0xFF, 0x00, product, 3]) + b"qfw"
    return header + bytes(body), bytes(data)


class UpgradeHost(Host):
    """The diagnostics server with a simulated MorvoQRK, device number 3."""

    def __init__(self):
        self.port = free_port()
        super().__init__([os.environ["UPGRADE_HOST"], str(self.port)])
        self.wait_for(r"^ready$")

    def physics(self, name):
        self.send("physics " + name)
        return float(self.wait_for(r"^physics " + name + r" (\S+)$").group(1))

    def input(self, name, value):
        self.send(f"input {name} {value}")
        return int(self.wait_for(r"^input " + name + r" (\S+)$").group(1))

    def wait_for_physics(self, name, wanted):
        """The value once it is `wanted`; the wait is bounded only to end a failing test."""
        deadline = time.monotonic() + WAIT_SECONDS
        while (value := self.physics(name)) != wanted and time.monotonic() < deadline:
            time.sleep(0.01)
        return value

    def firmware_version(self):
        """c_MotController_GetFirmwareVersion: (result, version)."""
        self.send("firmware")
        match = self.wait_for(r"^firmware (-?\d+) (-?\d+)$")
        return int(match.group(1)), int(match.group(2))

    def inventory_state(self):
        self.send("inventory")
        return int(self.wait_for(r"^inventory (-?\d+)$").group(1))

    def stop_backend(self):
        self.send("stopbackend")
        return int(self.wait_for(r"^stopbackend (\S+)$").group(1))


class UpgradeCase(unittest.TestCase):
    """A running server whose inventory has settled, with a connection to it; no tests of its own."""

    def setUp(self):
        os.makedirs(ZORV_DIR, exist_ok=True)
        self.files = []
        self.host = UpgradeHost()
        self.conn = self.open_connection()
        self.wait_for_device()
        state = wait_until(self.host.inventory_state, lambda state: state == INVENTORY_SETTLED)
        self.assertEqual(state, INVENTORY_SETTLED, "the server's device inventory never settled")

    def tearDown(self):
        self.conn.close()
        self.host.finish()
        self.host.kill()  # closes its pipes
        for path in self.files:
            if os.path.lexists(path):
                os.remove(path)

    def open_connection(self):
        """A connection once the server listens."""
        def connected():
            conn = connection(self.host.port)
            try:
                conn.connect()
                return conn
            except OSError:
                conn.close()
                return None

        conn = wait_until(connected)
        self.assertIsNotNone(conn, "the server never listened")
        return conn

    def request(self, query, conn=None):
        response, body = get(conn or self.conn, DEVICE + query)
        self.assertEqual(response.status, 200)
        return json.loads(body)

    def listed_device(self):
        response, body = get(self.conn, "/?action=getdevices")
        devices = [d for d in json.loads(body)["DeviceArray"] if d["ID"] == 3]
        return devices[0] if devices else None

    def wait_for_device(self):
        """The device once the server lists it as the simulated device it is."""
        device = wait_until(self.listed_device,
                            lambda device: device is not None and device["SoftStatus"] == "Simulated Device.")
        self.assertTrue(device is not None and device["SoftStatus"] == "Simulated Device.",
                        f"device not listed: {device}")
        self.assertEqual(device["Name"], NAME)
        return device

    def file(self, name, content):
        """A file in the search directory, named for this process so parallel runs never share it."""
        name = f"upg{os.getpid()}-{name}"
        path = ZORV_DIR + name
        self.files.append(path)
        with open(path, "wb") as f:
            f.write(content)
        return name

    def upgrade(self, name, conn=None):
        return self.request("&action=fieldupgrade&file=" + name, conn)

    def expect_upgrade(self, name, error, message=None):
        reply = self.upgrade(name)
        self.assertEqual(reply["GeneralReturn"]["Error"], error, reply)
        if message is not None:
            self.assertEqual(reply["UpdateMessage"], message)
        return reply

    def post(self, parts):
        """A multipart POST of `parts` (name, bytes) to "fieldupgrade"; returns (reply, body length)."""
        body = b""
        for name, content in parts:
            body += (b"--zb\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name.encode()
                     + b"\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + b"\r\n")
        body += b"--zb--\r\n"
        self.conn.request("POST", DEVICE + "&action=fieldupgrade", body=body,
                          headers={"Content-Type": "multipart/form-data; boundary=zb"})
        response = self.conn.getresponse()
        self.assertEqual(response.status, 200)
        return json.loads(response.read()), len(body)


class FieldUpgradeTest(UpgradeCase):
    def test_three_sectors_are_flashed_while_progress_rises_through_the_steps(self):
        content, data = firmware()
        name = self.file("good.qfw", content)
        resets = self.host.physics("ResetCount")
        result = {}

        def run():
            conn = connection(self.host.port)
            result["reply"] = self.upgrade(name, conn)
            conn.close()

        worker = threading.Thread(target=run)
        worker.start()
        polls = []
        second = None
        while worker.is_alive():
            reply = self.request("&action=progress")
            polls.append((reply["GeneralReturn"]["Error"], reply["Progress"]))
            if second is None and reply["GeneralReturn"]["Error"] == 0 and reply["Progress"] < 96:
                second = self.upgrade(name)
            time.sleep(0.005)
        worker.join()

        reply = result["reply"]
        self.assertEqual(reply["GeneralReturn"]["Error"], 0, reply)
        self.assertEqual(reply["GeneralReturn"]["ErrorMessage"], "ZORV_DI_OKAY")
        self.assertEqual(reply["UpdateMessage"], "")
        self.assertEqual(reply["Path"], ZORV_DIR + name)
        self.assertEqual(reply["Size"], len(content))
        self.assertEqual(self.host.physics("FlashedSectors"), 3)
        self.assertEqual(self.host.physics("FlashChecksum"), zlib.adler32(data))
        self.assertEqual(self.host.physics("InBootloader"), 0)
        self.assertEqual(self.host.physics("ResetCount"), resets + 1, "the new application started once")

        running = [percent for error, percent in polls if error == 0]
        self.assertTrue(running, polls)
        self.assertEqual(running, sorted(running), "progress never goes back")
        self.assertTrue(set(running) <= STEPS, running)
        for error, percent in polls:
            self.assertIn(error, (0, -126))
            if error == -126:
                self.assertEqual(percent, 0)

        self.assertIsNotNone(second, polls)
        self.assertEqual(second["GeneralReturn"]["Error"], -100)
        self.assertEqual(second["GeneralReturn"]["ErrorMessage"], "ZORV_DI_TaskIsBusy")
        self.assertEqual(second["UpdateMessage"], "Already Firmware Updating")
        self.assertEqual(second["Path"], "")
        self.assertEqual(second["Size"], "")

        after = self.request("&action=progress")
        self.assertEqual(after["GeneralReturn"]["Error"], -126)
        self.assertEqual(after["GeneralReturn"]["ErrorMessage"], "ZORV_DI_NotUpdating")
        self.assertEqual(after["Progress"], 0)
        self.wait_for_device()

    def test_the_flashed_version_is_what_the_device_reports(self):
        self.assertEqual(self.listed_device()["CurrentVers"], "22.0")
        # The robot program's controller learns its version once, from the version frame the device
        # sends until it is read, and keeps it for the object's life (no re-read after an upgrade).
        self.assertEqual(wait_until(self.host.firmware_version, lambda read: read[0] == 0), (0, 0x1600))
        content, _ = firmware(version=0x1602)
        reply = self.upgrade(self.file("v22_2.qfw", content))
        self.assertEqual(reply["GeneralReturn"]["Error"], 0, reply)

        listed = wait_until(self.listed_device, lambda listed: listed is not None and listed["CurrentVers"] == "22.2")
        self.assertEqual((listed or {}).get("CurrentVers"), "22.2", f"still listed as {listed}")
        self.assertEqual(self.host.physics("FirmwareVersion"), 0x1602)
        self.assertEqual(self.host.firmware_version(), (0, 0x1600), "the controller keeps the version it read")

    def test_bad_files_are_refused_before_the_device_is_touched(self):
        good, _ = firmware(sectors=2)
        bad_sector = bytearray(good)
        bad_sector[9 + 1545] = 0xAB
        bad_size = bytearray(good)
        bad_size[9 + 5:9 + 9] = (0x601).to_bytes(4, "little")
        cases = [
            ("four bytes", good[:4], -200, "Invalid QFW File : Bad Header"),
            ("five bytes", good[:5], -200, "Invalid QFW File : Bad Header"),
            ("wrong magic", firmware(magic=0xAB)[0], -200, "Invalid QFW File : Bad Header"),
            ("one byte more", good + b"\0", -201, "Invalid QFW File : File Size is invalid"),
            ("wrong product", firmware(product=16)[0], -202, "Selected QFW is for the wrong product"),
            ("no sectors", firmware(sectors=0)[0], -203, "Invalid QFW Operation : No Sectors available"),
            ("bad sector header", bytes(bad_sector), -204, "Invalid QFW File : Bad Sector Header"),
            ("bad sector size", bytes(bad_size), -205, "Invalid QFW File : Bad Size in Sector Header"),
        ]
        resets = self.host.physics("ResetCount")
        sectors = self.host.physics("FlashedSectors")
        for label, content, error, text in cases:
            with self.subTest(label):
                name = self.file(label.replace(" ", "-") + ".qfw", content)
                reply = self.expect_upgrade(name, error, NAME + " : " + text)
                self.assertEqual(reply["Size"], len(content))
                self.assertEqual(self.host.physics("InBootloader"), 0)
        self.assertEqual(self.host.physics("ResetCount"), resets, "the device never restarted")
        self.assertEqual(self.host.physics("FlashedSectors"), sectors, "nothing was erased")

    def test_files_older_than_the_bootloader_takes_are_refused_and_the_application_runs_again(self):
        self.assertEqual(self.host.input("MinAppVersion", 0x0105), 0)
        cases = [("older", 0x0104), ("unversioned", 0xFFFF)]
        for label, version in cases:
            with self.subTest(label):
                resets = self.host.physics("ResetCount")
                name = self.file(label + ".qfw", firmware(version=version)[0])
                self.expect_upgrade(name, -112, NAME + " : The application file is too old.  "
                                    "It's not supported by this bootloader")
                # The run request restarts the device a moment after it is answered.
                self.assertEqual(self.host.wait_for_physics("InBootloader", 0), 0)
                self.assertEqual(self.host.physics("ResetCount"), resets + 1, "the run request restarted it")
                self.assertEqual(self.host.physics("FlashedSectors"), 0, "never erased")
                self.wait_for_device()

    def test_each_unanswered_step_has_its_code_and_a_good_file_recovers_the_device(self):
        content, data = firmware()
        name = self.file("good.qfw", content)
        cases = [
            (0xB9, -103, "ZORV_DI_CouldNotEnterBl", 0),
            (0xB5, -107, "ZORV_DI_CouldNotValidate", 1),
            (0xB8, -108, "ZORV_DI_CouldNotRunApp", 1),
            (0xB1, -106, "ZORV_DI_CouldNotSendFlash", 1),
        ]
        for op, error, code_name, in_bootloader in cases:
            with self.subTest(hex(op)):
                self.assertEqual(self.host.input("IgnoreDiagOp", op), 0)
                self.expect_upgrade(name, error, NAME + " : " + code_name)
                self.assertEqual(self.host.physics("InBootloader"), in_bootloader)
                self.assertEqual(self.host.input("IgnoreDiagOp", 0), 0)
                self.expect_upgrade(name, 0, "")
                self.assertEqual(self.host.physics("InBootloader"), 0)
                self.assertEqual(self.host.physics("FlashChecksum"), zlib.adler32(data))
                self.wait_for_device()

    def test_after_the_backend_stops_a_tracked_device_is_not_followed(self):
        name = self.file("good.qfw", firmware()[0])
        self.assertEqual(self.host.stop_backend(), 0)
        self.expect_upgrade(name, -301, NAME + " : ZORV_DI_DidNotGetDhcp")

    def test_an_uploaded_file_is_flashed_and_two_files_are_refused(self):
        content, data = firmware(sectors=2)
        reply, length = self.post([("fw.qfw", content), ("other.qfw", content)])
        self.assertEqual(reply["GeneralReturn"]["Error"], -119)
        self.assertEqual(reply["UpdateMessage"], "More than one file was uploaded")
        self.assertEqual(reply["Size"], length)
        self.assertEqual(self.host.physics("FlashedSectors"), 0)

        reply, length = self.post([("fw.qfw", content)])
        self.assertEqual(reply["GeneralReturn"]["Error"], 0, reply)
        self.assertEqual(reply["UpdateMessage"], "")
        self.assertEqual(reply["Path"], ZORV_DIR)
        self.assertEqual(reply["Size"], length)
        self.assertEqual(self.host.physics("FlashedSectors"), 2)
        self.assertEqual(self.host.physics("FlashChecksum"), zlib.adler32(data))

    def test_files_that_are_not_plain_small_regular_files_are_never_read(self):
        content, _ = firmware()
        target = self.file("target.qfw", content)
        outside = f"/tmp/upg{os.getpid()}-outside.qfw"
        self.files.append(outside)
        with open(outside, "wb") as f:
            f.write(content)
        link = f"upg{os.getpid()}-link.qfw"
        os.symlink(ZORV_DIR + target, ZORV_DIR + link)
        self.files.append(ZORV_DIR + link)
        fifo = f"upg{os.getpid()}-fifo.qfw"
        os.mkfifo(ZORV_DIR + fifo)
        self.files.append(ZORV_DIR + fifo)
        hidden = self.file("hidden.qfw", content)
        os.rename(ZORV_DIR + hidden, ZORV_DIR + "." + hidden)
        self.files.append(ZORV_DIR + "." + hidden)
        huge = self.file("huge.qfw", b"")
        with open(ZORV_DIR + huge, "wb") as f:
            f.truncate(9 * 1024 * 1024)

        names = {
            "traversal": "..%2f" + os.path.basename(outside),
            "nested": "sub%2f..%2f" + target,
            "symlink": link,
            "fifo": fifo,
            "leading dot": "." + hidden,
            "9 MiB": huge,
        }
        resets = self.host.physics("ResetCount")
        for label, name in names.items():
            with self.subTest(label):
                started = time.monotonic()
                reply = self.expect_upgrade(name, -206, "No QFW to flash")
                self.assertEqual(reply["Size"], 0)
                self.assertTrue(reply["Path"].startswith(ZORV_DIR))
                self.assertLess(time.monotonic() - started, WAIT_SECONDS)
        self.assertEqual(self.host.physics("ResetCount"), resets)


if __name__ == "__main__":
    unittest.main()

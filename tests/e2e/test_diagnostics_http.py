"""The diagnostics server over real TCP on 127.0.0.1 with real HTTP clients."""
import json
import os
import re
import socket
import subprocess
import tempfile
import unittest

from diag_harness import DiagHost, FrontHost, connection, get

GETVERSION_BODY = """{
    "GeneralReturn": {
        "Action": "getversion",
        "CANbus": "",
        "Error": 0,
        "ErrorMessage": "ZORV_DI_OKAY",
        "ID": 0,
        "Model": ""
    },
    "ReleaseInfo": "VAD2022",
    "SearchDirectory": "/tmp/zorv/",
    "System": "Linux",
    "Version": "1.9.1 (Aug 19 2022,15:51:05)"
}"""

SHUTDOWN_CLEANLY = r"^\[aldrith-diagnostics\] Server shutdown cleanly\. \(dur:\d+\|\d+\)$"


def refused(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
    except ConnectionRefusedError:
        return True
    return False


class RunningServer(unittest.TestCase):
    """Requests to the product's server, started at once."""

    def setUp(self):
        self.host = DiagHost(start_seconds=0)
        self.addCleanup(self.host.kill)
        self.addCleanup(self.host.finish)  # a normal exit, after the connection is closed
        self.host.wait_until_running()
        self.conn = connection(self.host.port)
        self.addCleanup(self.conn.close)

    def general_return(self, target):
        response, body = get(self.conn, target)
        self.assertEqual(response.status, 200)
        return json.loads(body)["GeneralReturn"]

    def test_getversion_body_and_header_block(self):
        response, body = get(self.conn, "/?action=getversion")
        self.assertEqual(response.status, 200)
        self.assertEqual(response.reason, "OK")
        self.assertEqual(response.getheaders(), [
            ("Connection", "keep-alive"),
            ("Content-Type", "application/json"),
            ("Content-Length", str(len(GETVERSION_BODY))),
            ("Cache-Control", "no-cache, no-store"),
        ])
        self.assertEqual(body.decode(), GETVERSION_BODY)
        self.assertEqual(int(response.getheader("Content-Length")), len(body))

    def test_other_methods_get_the_invalid_header_reply(self):
        for method in ("PUT", "DELETE", "OPTIONS"):
            self.conn.request(method, "/?action=getversion")
            response = self.conn.getresponse()
            self.assertEqual(response.status, 200)
            self.assertEqual(json.loads(response.read()), {"GeneralReturn": {
                "Action": "", "Device": "", "ID": "", "Error": -127, "ErrorMessage": "Invalid HTTP Header"}})

    def test_unknown_device(self):
        general = self.general_return("/?model=Morvo%20QRK&canbus=&id=3&action=blink")
        self.assertEqual(general, {"Model": "morvo qrk", "CANbus": "", "Action": "blink", "ID": 3,
                                   "Error": -120, "ErrorMessage": "ZORV_DI_NodeIsInvalid"})
        self.assertEqual(self.general_return("/?action=nosuchaction")["Error"], -120)

    def test_actions_without_a_device(self):
        self.assertEqual(self.general_return("/?action=initcan")["Error"], 0)
        general = self.general_return("/?action=enablelog&levels_ds=1&levels_pf=0")
        self.assertEqual((general["Error"], general["levels_ds"], general["levels_pf"]), (0, 1, 0))
        self.assertEqual(self.general_return("/?action=disablelog")["ErrorMessage"], "ZORV_DI_OKAY")
        response, body = get(self.conn, "/?action=getdevices")
        reply = json.loads(body)
        self.assertEqual((reply["BusUtilPerc"], reply["DeviceArray"]), (-1.0, []))
        self.assertIn(b'"BusUtilPerc": -1.0', body)

    def test_keep_alive_serves_several_requests_on_one_connection(self):
        get(self.conn, "/?action=getversion")
        sock = self.conn.sock
        for target in ("/?action=getversion", "/?action=getdevices", "/?action=initcan", "/?action=nosuch"):
            response, body = get(self.conn, target)
            self.assertEqual(response.status, 200)
            self.assertEqual(json.loads(body)["GeneralReturn"]["Action"], target.split("=")[1])
            self.assertIs(self.conn.sock, sock)  # the same socket throughout

    def test_multipart_post_from_python_with_a_quoted_boundary(self):
        boundary = "----PythonBoundary7MA4YWxk"
        body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.json\"\r\n"
                f"Content-Type: application/octet-stream\r\n\r\n{{\"Configs\": []}}\r\n--{boundary}--\r\n").encode()
        self.conn.request("POST", "/?Action=GetVersion&Model=Morvo+QRK&ID=3", body=body,
                          headers={"Content-Type": f'multipart/form-data; boundary="{boundary}"'})
        response = self.conn.getresponse()
        reply = json.loads(response.read())
        self.assertEqual(reply["GeneralReturn"], {
            "POSTResponse": "action=getversion&model=morvo qrk&id=3", "Model": "morvo qrk", "CANbus": "",
            "Action": "getversion", "ID": 3, "Error": 0, "ErrorMessage": "ZORV_DI_OKAY"})
        self.assertEqual(reply["Version"], "1.9.1 (Aug 19 2022,15:51:05)")

    def test_multipart_post_from_curl(self):
        with tempfile.NamedTemporaryFile("wb", suffix=".qfw", delete=False) as upload:
            upload.write(os.urandom(300_000))  # several receive blocks, some in the header's block
        self.addCleanup(os.unlink, upload.name)
        result = subprocess.run(
            ["curl", "-sS", "--max-time", "60", "-F", f"file=@{upload.name}",
             f"http://127.0.0.1:{self.host.port}/?action=getdevices&canbus=&id=0"],
            capture_output=True, text=True, check=True)
        reply = json.loads(result.stdout)
        self.assertEqual(reply["GeneralReturn"]["POSTResponse"], "action=getdevices&canbus=&id=0")
        self.assertEqual(reply["GeneralReturn"]["Error"], 0)
        self.assertEqual(reply["DeviceArray"], [])

    def test_post_that_is_not_multipart_has_no_keys(self):
        self.conn.request("POST", "/?action=getversion", body=b"{}", headers={"Content-Type": "application/json"})
        general = json.loads(self.conn.getresponse().read())["GeneralReturn"]
        self.assertEqual((general["Action"], general["Error"]), ("", -120))


class DeviceActions(unittest.TestCase):
    """Requests that need a device, against the front end with a fixed device list."""

    def setUp(self):
        self.host = FrontHost()
        self.addCleanup(self.host.kill)
        self.addCleanup(self.host.finish)
        self.conn = connection(self.host.port)
        self.addCleanup(self.conn.close)

    def test_unknown_action_with_a_device_found(self):
        response, body = get(self.conn, "/?model=morvo+qrk&canbus=&id=3&action=nosuchaction")
        self.assertEqual(json.loads(body)["GeneralReturn"], {
            "Model": "morvo qrk", "CANbus": "", "Action": "nosuchaction", "ID": 3,
            "Error": -116, "ErrorMessage": "ZORV_DI_InvalidTask"})

    def test_getdevices_lists_the_device(self):
        response, body = get(self.conn, "/?action=getdevices")
        devices = json.loads(body)["DeviceArray"]
        self.assertEqual(len(devices), 1)
        self.assertEqual((devices[0]["Name"], devices[0]["ID"], devices[0]["SupportsConfigs"]),
                         ("Morvo QRK (Device ID 3)", 3, True))


class Lifecycle(unittest.TestCase):
    def test_start_delay_is_honoured_and_start_time_zero_starts_at_once(self):
        host = DiagHost(start_seconds=3600)
        self.addCleanup(host.kill)
        self.assertEqual(host.state(), 0)
        self.assertTrue(refused(host.port))
        host.send("starttime 0")
        host.wait_until_running()
        self.assertEqual(host.wait_for_state(3), 3)
        conn = connection(host.port)
        self.addCleanup(conn.close)
        response, body = get(conn, "/?action=getversion")
        self.assertEqual(body.decode(), GETVERSION_BODY)
        host.finish()

    def test_dispose_reports_a_clean_shutdown_once(self):
        host = DiagHost(start_seconds=0)
        self.addCleanup(host.kill)
        host.wait_until_running()
        conn = connection(host.port)
        self.addCleanup(conn.close)
        get(conn, "/?action=getversion")  # an open keep-alive connection during the dispose
        host.send("dispose")
        host.wait_for(SHUTDOWN_CLEANLY)
        host.wait_for(r"^disposed$")
        self.assertEqual(host.state(), 5)
        self.assertTrue(refused(host.port))
        host.send("dispose")  # the second dispose writes nothing
        self.assertEqual(host.next_line(), "disposed")
        rest = host.finish()  # nor does the exit handler
        self.assertFalse([line for line in rest if "Server" in line], rest)

    def test_exit_handler_disposes_a_running_server(self):
        host = DiagHost(start_seconds=0)
        self.addCleanup(host.kill)
        host.wait_until_running()
        rest = host.finish()
        self.assertEqual(len([line for line in rest if re.search(SHUTDOWN_CLEANLY, line)]), 1, rest)


if __name__ == "__main__":
    unittest.main()

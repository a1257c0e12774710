"""The README's technician path, run as a technician runs it: the server started by the command
between the README's serve markers, then each command line between its request markers. Every reply
answers Error 0, the devices served are exactly those the requests address, the firmware file is made
by the README's own script and, once flashed, "getdevices" lists the version the file names. Run
again against the same server, only the "setid" line is refused. Ctrl-C and SIGTERM end the server
with status 0.

The serve command runs from the top directory as written, with a free port as its argument (the
README says it takes one), and with ZA_SERVE_BUILD, set by ctest, naming the build under test: the
script then runs the program built there instead of building its release build."""
import json
import os
import pathlib
import shlex
import signal
import subprocess
import unittest
import urllib.parse

from diag_harness import WAIT_SECONDS, Host, connection, free_port, get, wait_until

REPO = pathlib.Path(__file__).resolve().parent.parent.parent
SERVE = ("<!-- readme-serve begin -->", "<!-- readme-serve end -->")
REQUESTS = ("<!-- readme-requests begin -->", "<!-- readme-requests end -->")
README_PORT = "127.0.0.1:1250"
# The files the examples write, renamed for this run so that parallel runs never share one.
FILE_NAMES = ("qrk3.json", "qrk-22.2.qfw")


def readme_lines(markers):
    """The command lines of a README block, continuation lines joined, fences and comments left out."""
    text = (REPO / "README.md").read_text()
    block = text[text.index(markers[0]) + len(markers[0]):text.index(markers[1])]
    commands, current = [], ""
    for line in block.splitlines():
        if line.startswith("```") or line.startswith("#") or not line.strip():
            continue
        current += line.rstrip("\\").rstrip() + " " if line.endswith("\\") else line
        if not line.endswith("\\"):
            commands.append(current)
            current = ""
    return commands


def addressed_devices(commands):
    """(model, device number) of every device a request line names, as the server reads its query."""
    found = set()
    for command in commands:
        for word in shlex.split(command):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(word).query, keep_blank_values=True)
            if word.startswith("http://") and "model" in query:
                found.add((query["model"][0].lower(), int(query["id"][0])))
    return found


class ServeCommand(Host):
    """The README's serve command on a free port."""

    def __init__(self):
        serve = readme_lines(SERVE)
        assert len(serve) == 1, f"one command between the README's serve markers, not {serve}"
        assert os.environ.get("ZA_SERVE_BUILD"), "ZA_SERVE_BUILD names the build whose server the test runs"
        self.port = free_port()
        super().__init__(shlex.split(serve[0]) + [str(self.port)], cwd=REPO)
        self.wait_for(rf"^\[zorv_aldrith_serve\] listening on port {self.port} ")


class ReadmeRequests(unittest.TestCase):
    def setUp(self):
        self.host = ServeCommand()
        self.addCleanup(self.host.kill)
        self.conn = connection(self.host.port)
        self.addCleanup(self.conn.close)
        self.renamed = {name: f"readme{os.getpid()}-{self.host.port}-{name}" for name in FILE_NAMES}
        self.addCleanup(self.remove_files)

    def remove_files(self):
        for name in self.renamed.values():
            if os.path.lexists("/tmp/zorv/" + name):
                os.unlink("/tmp/zorv/" + name)

    def devices(self):
        try:
            return json.loads(get(self.conn, "/?action=getdevices")[1])["DeviceArray"]
        except OSError:
            self.conn.close()
            self.conn = connection(self.host.port)
            return []

    def listed(self, model, number):
        found = [d for d in self.devices() if d["Model"].lower() == model and d["ID"] == number]
        return found[0] if found else None

    def run_line(self, command):
        for name, renamed in self.renamed.items():
            command = command.replace(name, renamed)
        command = command.replace(README_PORT, f"127.0.0.1:{self.host.port}")
        done = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=REPO, capture_output=True, text=True,
                              timeout=WAIT_SECONDS)
        self.assertEqual(done.returncode, 0, f"{command}\n{done.stdout}{done.stderr}")
        return done.stdout

    def test_every_example_answers_error_0_and_the_flashed_version_is_listed(self):
        commands = readme_lines(REQUESTS)
        self.assertTrue(commands, "no command between the README's request markers")
        # The server says when "getdevices" lists its devices: they are the ones the requests address.
        self.host.wait_for(r'^\[zorv_aldrith_serve\] "getdevices" lists all \d+ devices')
        self.assertEqual({(d["Model"].lower(), d["ID"]) for d in self.devices()}, addressed_devices(commands))

        actions, flashed = [], None
        for command in commands:
            with self.subTest(command=command):
                out = self.run_line(command)
                if "scripts/make_firmware.py" in command:
                    flashed = shlex.split(command)[shlex.split(command).index("--version") + 1]
                    continue
                if not command.startswith("curl ") or ">" in command:
                    continue
                reply = json.loads(out)
                general = reply["GeneralReturn"]
                actions.append(general["Action"])
                self.assertEqual((general["Error"], general["ErrorMessage"]), (0, "ZORV_DI_OKAY"), out)
                if general["Action"] == "fieldupgrade":
                    self.assertEqual(reply["UpdateMessage"], "")
                    self.assertIsNotNone(flashed, "the firmware file is made before it is flashed")
                    model, number = general["Model"], general["ID"]
                    device = wait_until(lambda: self.listed(model, number),
                                        lambda d: d is not None and d["CurrentVers"] == flashed)
                    self.assertEqual((device or {}).get("CurrentVers"), flashed, "getdevices lists the file's version")

        # One example of every action that answers 0 outside an upgrade.
        self.assertEqual(set(actions), {"getversion", "getdevices", "blink", "setname", "setid", "factorydef",
                                        "entercal", "calmountpose", "getconfig", "setconfig", "selftest", "control",
                                        "plot", "fieldupgrade", "enablelog", "disablelog", "initcan"})
        self.assertEqual(actions.count("fieldupgrade"), 2, "from /tmp/zorv/ and as an upload")
        self.assertEqual(actions.count("setconfig"), 2, "from /tmp/zorv/ and as an upload")
        self.assertEqual(self.host.stop(signal.SIGTERM), 0, "SIGTERM ends the server cleanly")

    def replies(self, commands):
        """Runs the block's lines in order: the "GeneralReturn" of every request line that answers."""
        answered = []
        for command in commands:
            out = self.run_line(command)
            if command.startswith("curl ") and ">" not in command:
                answered.append(json.loads(out)["GeneralReturn"])
        return answered

    def test_run_again_against_the_same_server_only_setid_is_refused(self):
        commands = readme_lines(REQUESTS)
        self.host.wait_for(r'^\[zorv_aldrith_serve\] "getdevices" lists all \d+ devices')
        first = self.replies(commands)
        self.assertEqual([g for g in first if g["Error"] != 0], [])
        # As a client does, it waits for "getdevices" to list the devices the block left behind.
        moved = addressed_devices(commands) - {("pellan tvk", 4)} | {("pellan tvk", 6)}
        listed = wait_until(lambda: {(d["Model"].lower(), d["ID"]) for d in self.devices()},
                            lambda found: found == moved)
        self.assertEqual(listed, moved)

        # The flashed device stays listed through the second run's self-test and every action after it.
        refused = [(g["Action"], g["ID"], g["Error"]) for g in self.replies(commands) if g["Error"] != 0]
        self.assertEqual(refused, [("setid", 4, -120)], "no Pellan TVK 4 is listed any more")

    def test_ctrl_c_ends_the_server_cleanly(self):
        self.assertEqual(self.host.stop(signal.SIGINT), 0)


if __name__ == "__main__":
    unittest.main()

"""The README's request examples, run as a technician runs them: each command line between the
README's request markers, against the product's server with simulated devices of every kind that its
own backend lists. Every reply answers Error 0, the firmware file is made by the README's own script,
and once flashed, "getdevices" lists the version the file names."""
import json
import os
import pathlib
import re
import shlex
import subprocess
import unittest

from diag_harness import WAIT_SECONDS, connection, get, wait_until
from test_diagnostics_actions import ALL, ActionsHost

REPO = pathlib.Path(__file__).resolve().parent.parent.parent
BEGIN, END = "<!-- readme-requests begin -->", "<!-- readme-requests end -->"
README_PORT = "127.0.0.1:1250"
# The files the examples write, renamed for this run so that parallel runs never share one.
FILE_NAMES = ("qrk3.json", "qrk-22.2.qfw")


def readme_commands():
    """The command lines of the README's request block, continuation lines joined, comments left out."""
    text = (REPO / "README.md").read_text()
    block = text[text.index(BEGIN) + len(BEGIN):text.index(END)]
    commands, current = [], ""
    for line in block.splitlines():
        if line.startswith("```") or line.startswith("#") or not line.strip():
            continue
        current += line.rstrip("\\").rstrip() + " " if line.endswith("\\") else line
        if not line.endswith("\\"):
            commands.append(current)
            current = ""
    return commands


class ReadmeRequests(unittest.TestCase):
    def setUp(self):
        self.host = ActionsHost()
        self.addCleanup(self.host.kill)
        self.conn = connection(self.host.port)
        self.addCleanup(self.conn.close)
        self.renamed = {name: f"readme{os.getpid()}-{self.host.port}-{name}" for name in FILE_NAMES}
        self.addCleanup(self.remove_files)
        os.makedirs("/tmp/zorv", exist_ok=True)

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
        commands = readme_commands()
        self.assertTrue(commands, "no command between the README's request markers")
        # A technician waits until the server lists the devices (the README says so); so does this.
        self.assertEqual(len(wait_until(self.devices, lambda d: len(d) == len(ALL))), len(ALL))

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


if __name__ == "__main__":
    unittest.main()

"""Runs one of the source-tree checkers in scripts/ over a small tree of files written for a test."""
import pathlib
import subprocess
import sys
import tempfile

SCRIPTS = pathlib.Path(__file__).resolve().parents[1] / "scripts"


# A text may name the tree it is written into, which exists only while the checker runs.
ROOT = "@ROOT@"


def run_checker(script, files, options=()):
    """Writes files ({relative path: text}) into a fresh tree and runs scripts/<script> over it, with
    the options given before the tree."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text.replace(ROOT, root))
        return subprocess.run([sys.executable, str(SCRIPTS / script), *options, root], capture_output=True, text=True)

"""Runs one of the source-tree checkers in scripts/ over a small tree of files written for a test."""
import contextlib
import io
import pathlib
import runpy
import subprocess
import sys
import tempfile
import traceback

SCRIPTS = pathlib.Path(__file__).resolve().parents[1] / "scripts"


# A text may name the tree it is written into, which exists only while the checker runs.
ROOT = "@ROOT@"


def run_checker(script, files, options=()):
    """Writes files ({relative path: text}) into a fresh tree and runs scripts/<script> over it, with
    the options given before the tree, as its command line would: its exit status and what it printed.
    It runs in this process (a test runs dozens of trees; a new interpreter for each would cost more
    than the checks)."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text.replace(ROOT, root))
        argv = [str(SCRIPTS / script), *options, root]
        out, err = io.StringIO(), io.StringIO()
        saved_argv = sys.argv
        sys.argv = argv
        code = 0
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                runpy.run_path(argv[0], run_name="__main__")
        except SystemExit as exit_:
            code = exit_.code if isinstance(exit_.code, int) else (0 if exit_.code is None else 1)
            if not isinstance(exit_.code, (int, type(None))):
                err.write(str(exit_.code))
        except Exception:  # as the interpreter does: the trace on standard error, and status 1
            err.write(traceback.format_exc())
            code = 1
        finally:
            sys.argv = saved_argv
        return subprocess.CompletedProcess(argv, code, out.getvalue(), err.getvalue())

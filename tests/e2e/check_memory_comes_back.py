"""Run by scripts/install_check.sh against the installed library, which no sanitizer builds: their
allocators would hide what this checks. Request bodies come and go by the megabyte on the server's
connection threads; once they have gone, an idle server's resident memory is at most twice what it
was before them, round after round.

    DIAG_HOST=<diag_host built against the installed library> python3 tests/e2e/check_memory_comes_back.py
"""
import os
import sys

os.environ.setdefault("FRONT_HOST", os.environ["DIAG_HOST"])  # the harness reads it to tell a sanitizer build

from diag_harness import WAIT_SECONDS, DiagHost, wait_until  # noqa: E402
from hostile_peers import MIB, Attack, PacedBodies, poll_during, sources  # noqa: E402

ROUNDS = 3
BODY_BUDGET = 32 * MIB


def main():
    host = DiagHost(start_seconds=0)
    try:
        host.wait_until_running()
        poll_during(host.port, 2)
        before = host.rss_bytes()
        idle = []
        for _ in range(ROUNDS):
            # Twelve 8 MiB bodies at 4 MiB a second, one after another on each connection: the budget
            # fills and empties again and again.
            attack = Attack(host.port, sources(4), 3, PacedBodies(8 * MIB, 4 * MIB), WAIT_SECONDS)
            wait_until(attack.bytes_sent, lambda sent: sent >= 3 * BODY_BUDGET)
            attack.stop()
            idle.append(wait_until(host.rss_bytes, lambda rss: rss <= 2 * before))
        print(f"idle resident memory {before / MIB:.1f} MiB before, after each round: "
              + ", ".join(f"{rss / MIB:.1f}" for rss in idle) + " MiB")
        host.finish()
        return 0 if all(rss <= 2 * before for rss in idle) else 1
    finally:
        host.kill()


if __name__ == "__main__":
    sys.exit(main())

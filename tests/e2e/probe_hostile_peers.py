"""A probe, run by hand, not by the suite: every attack of the hostile-peers suite and a few more (up
to 1,100 addresses, and the silent and keep-alive peers), each for 30 s against a fresh diagnostics
host beside a polite client polling every half second, and a table of what the polls and the server
went through.

    DIAG_HOST=build/release/tests/e2e/e2e_diag_host FRONT_HOST=build/release/tests/e2e/e2e_front_host \\
        python3 tests/e2e/probe_hostile_peers.py [name ...]

FRONT_HOST is only read to tell a sanitizer build; any of the hosts will do."""
import sys

from diag_harness import WAIT_SECONDS, DiagHost
from hostile_peers import (MIB, Attack, IdleKeepAlive, PacedBodies, Peaks, Silent, SlowReader, Trickle, multipart_head,
                           poll_during, sources)

POLLS = 60
SLOW_HEADER = b"GET /?action=getversion HTTP/1.1\r\nX-Slow: "
SLOW_BODY = multipart_head(MIB) + b"--b\r\n"

ATTACKS = {
    "slow readers 4x8": (4, 8, SlowReader()),
    "slow bodies 40x1": (40, 1, Trickle(SLOW_BODY)),
    "paced 1 MiB bodies 32x1": (32, 1, PacedBodies(MIB, 70 * 1024)),
    "slow headers 40x1": (40, 1, Trickle(SLOW_HEADER)),
    "slow headers 100x1": (100, 1, Trickle(SLOW_HEADER)),
    "slow headers 250x1": (250, 1, Trickle(SLOW_HEADER)),
    "slow headers 1100x1": (1100, 1, Trickle(SLOW_HEADER)),
    "silent 100x1": (100, 1, Silent()),
    "keep-alive idle 100x1": (100, 1, IdleKeepAlive()),
    "mix 100x1": (100, 1, [Silent(), IdleKeepAlive(), Trickle(SLOW_HEADER), Trickle(SLOW_BODY), SlowReader(),
                           PacedBodies(MIB, 70 * 1024)]),
}


def probe(name, addresses, per_address, behaviour):
    host = DiagHost(start_seconds=0)
    try:
        host.wait_until_running()
        poll_during(host.port, 2)  # the client talked to the robot before the attack
        threads, rss = host.settled_thread_count(), host.rss_bytes()
        peaks = Peaks(host)
        peaks.start()
        attack = Attack(host.port, sources(addresses), per_address, behaviour, WAIT_SECONDS * 2)
        figure = poll_during(host.port, POLLS)
        attack.stop()
        peaks.stop.set()
        peaks.join(WAIT_SECONDS)
        return (f"| {name} | {figure.in_time}/{figure.polls} ({100 * figure.share():.1f} %) | "
                f"{figure.slowest:.3f} s | {threads} -> {peaks.threads} | {rss / MIB:.1f} -> {peaks.rss / MIB:.1f} MiB | "
                f"{attack.opened()} |")
    finally:
        host.kill()


def main(names):
    print("| attack | polls within 1 s | slowest | threads before -> peak | resident before -> peak "
          "| attack connections |")
    print("|---|---|---|---|---|---|")
    for name, (addresses, per_address, behaviour) in ATTACKS.items():
        if not names or name in names:
            print(probe(name, addresses, per_address, behaviour), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])

"""A probe, run by hand, not by the suite: attacks on the server's guard at full scale, each against a
fresh diagnostics host, beside polite clients (60 polls, one every quarter second) or uploads, and a
table of what the clients and the server went through. The suite tests each rule at a scale a sanitizer build on two cores can carry;
this shows where the rules stand at the scales an attacker would use.

    DIAG_HOST=build/release/tests/e2e/e2e_diag_host FRONT_HOST=build/release/tests/e2e/e2e_front_host \\
        ACTIONS_HOST=build/release/tests/e2e/e2e_actions_host python3 tests/e2e/probe_hostile_peers.py [name ...]

FRONT_HOST is only read to tell a sanitizer build; any of the hosts will do. ACTIONS_HOST serves the
simulated devices that the device actions address. A name runs that probe
alone; `--runs N` runs each N times."""
import argparse
import concurrent.futures
import socket
import time

from diag_harness import WAIT_SECONDS, DiagHost, Peaks, wait_until
from hostile_peers import (KIB, MIB, Attack, BackToBack, HangUp, IdleKeepAlive, PacedBodies, Pipeliner, Silent,
                           SlowReader, Trickle, answered_twice, device_request, host_with_devices, multipart_head,
                           poll_during, sources, upload)
from test_diagnostics_slow_clients import GOOD_PEER, read_to_end

POLLS = 60
SLOW_HEADER = b"GET /?action=getversion HTTP/1.1\r\nX-Slow: "
PARTIAL_LINE = b"GET /?action=getversion HT"
SLOW_BODY = multipart_head(MIB) + b"--b\r\n"
NEW_PEER = "127.9.0.1"      # an address the server has never answered


def upload_file(port, length, source):
    """A file of `length` bytes uploaded to "getversion": "taken", "refused" (-127) or "cut"."""
    reply = upload(port, "/?action=getversion", b"u" * length, source)
    return "cut" if reply is None else "taken" if reply["Error"] == 0 else "refused"


class Probe:
    """One fresh host, the attacks given, and the figures of what ran beside them."""

    def __init__(self, proven=(), devices=False):
        if devices:
            self.host = host_with_devices()
        else:
            self.host = DiagHost(start_seconds=0)
            self.host.wait_until_running()
        poll_during(self.host.port, 2)  # the polite client talked to the robot before the attack
        answered_twice(self.host.port, proven)
        self.threads, self.rss = self.host.settled_thread_count(), self.host.rss_bytes()
        self.peaks = Peaks(self.host)
        self.attacks = []

    def attack(self, addresses, per_address, behaviour, at_once=None):
        self.attacks.append(Attack(self.host.port, addresses, per_address, behaviour, WAIT_SECONDS * 2, at_once))

    def bytes_sent(self):
        return sum(attack.bytes_sent() for attack in self.attacks)

    def run(self, measure):
        self.peaks.start()
        try:
            return measure(self)
        finally:
            for attack in self.attacks:
                attack.stop()
            self.peaks.stop.set()
            self.peaks.join(WAIT_SECONDS)
            self.host.kill()

    def server(self):
        replies = sum(a.replies() for a in self.attacks)
        busy = sum(a.busy_replies() for a in self.attacks)
        return (f"threads {self.threads} -> {self.peaks.threads}, resident {self.rss / MIB:.1f} -> "
                f"{self.peaks.rss / MIB:.1f} MiB, attack connections {sum(a.opened() for a in self.attacks)}, "
                f"attack replies {replies} ({busy} of them -100)")


def polls(source=GOOD_PEER):
    return lambda p: str(poll_during(p.host.port, POLLS, source))


def polls_of(*sources_):
    """Pollers from each source at once."""
    def measure(p):
        with concurrent.futures.ThreadPoolExecutor(len(sources_)) as pool:
            figures = list(pool.map(lambda s: poll_during(p.host.port, POLLS, s), sources_))
        return "; ".join(f"{s}: {f}" for s, f in zip(sources_, figures))
    return measure


def uploads(length, at_once, rounds, under_way):
    """Once the attack has sent `under_way` bytes, `rounds` times, `at_once` uploads side by side; how
    many were taken."""
    def measure(p):
        wait_until(p.bytes_sent, lambda sent: sent >= under_way)
        outcomes = []
        for _ in range(rounds):
            with concurrent.futures.ThreadPoolExecutor(at_once) as pool:
                outcomes += pool.map(lambda i: upload_file(p.host.port, length, f"127.8.0.{1 + i}"), range(at_once))
        taken = outcomes.count("taken")
        return (f"{taken} of {len(outcomes)} uploads of a {length / MIB:.1f} MiB file taken "
                f"({100 * taken / len(outcomes):.0f} %; refused {outcomes.count('refused')}, cut {outcomes.count('cut')})")
    return measure


def probe(setup, measure, proven=(), devices=False):
    p = Probe(proven, devices)
    setup(p)
    figure = p.run(measure)
    return f"{figure}; {p.server()}"


BODY_DROPS = HangUp(multipart_head(8 * MIB) + b"d" * (64 * KIB), 1.8)
CYCLERS = sources(33, first=300)
DROPPED_TWICE = 2 * 6 * 64 * KIB
BODY_BUDGET = 32 * MIB

PROBES = {
    "slow readers 4x8": lambda: probe(lambda p: p.attack(sources(4), 8, SlowReader()), polls()),
    "pipelining peers reading every reply 4x8": lambda: probe(lambda p: p.attack(sources(4), 8, Pipeliner()), polls()),
    "slow bodies 40x1": lambda: probe(lambda p: p.attack(sources(40), 1, Trickle(SLOW_BODY)), polls()),
    "paced 1 MiB bodies 32x1": lambda: probe(lambda p: p.attack(sources(32), 1, PacedBodies(MIB, 70 * KIB)), polls()),
    "slow headers 250x1": lambda: probe(lambda p: p.attack(sources(250), 1, Trickle(SLOW_HEADER)), polls()),
    "own slow connection beside slow headers 250x1": lambda: probe(
        lambda p: (p.attack([GOOD_PEER], 1, Trickle(SLOW_HEADER)), p.attack(sources(250), 1, Trickle(SLOW_HEADER))),
        polls()),
    "33 answered addresses hanging up inside the header grace": lambda: probe(
        lambda p: p.attack(CYCLERS, 1, HangUp(PARTIAL_LINE, 0.8, reopen=0.1)), polls_of(GOOD_PEER, NEW_PEER),
        proven=CYCLERS),
    "slow headers 1100x1, a new client": lambda: probe(
        lambda p: p.attack(sources(1100), 1, Trickle(SLOW_HEADER)), polls(NEW_PEER)),
    "slow headers rotating over 6000, 1100 at once, a new client": lambda: probe(
        lambda p: p.attack(sources(6000), 1, Trickle(SLOW_HEADER), at_once=1100), polls(NEW_PEER)),
    # Each of the 6 has dropped a body and sent the next.
    "1.5 MB uploads 8 at a time beside bodies dropped at 1.8 s, 2x3": lambda: probe(
        lambda p: p.attack(sources(2), 3, BODY_DROPS), uploads(1_500_000, 8, 6, under_way=DROPPED_TWICE)),
    "8 MiB uploads beside bodies dropped at 1.8 s, 2x3": lambda: probe(
        lambda p: p.attack(sources(2), 3, BODY_DROPS), uploads(8 * MIB, 1, 6, under_way=DROPPED_TWICE)),
    # Each of the 12 is past its 2 s grace.
    "8 MiB uploads beside 4 addresses pacing 3 bodies of 8 MiB each": lambda: probe(
        lambda p: p.attack(sources(4), 3, PacedBodies(8 * MIB, 70 * KIB)), uploads(8 * MIB, 1, 6, 12 * 140 * KIB)),
    # 12 bodies at 400 KiB/s fill the 32 MiB budget in 7 s: the uploads must make them give way.
    "8 MiB uploads beside 4 addresses sending 3 bodies of 8 MiB each that fill the budget": lambda: probe(
        lambda p: p.attack(sources(4), 3, PacedBodies(8 * MIB, 400 * KIB)), uploads(8 * MIB, 1, 6, BODY_BUDGET)),
    "new client beside blink asked back to back 8x8": lambda: probe(
        lambda p: p.attack(sources(8), 8, BackToBack(device_request("blink"))), polls(NEW_PEER), devices=True),
    "new client beside selftest and setname asked back to back 8x8": lambda: probe(
        lambda p: p.attack(sources(8), 8, [BackToBack(device_request("selftest")),
                                           BackToBack(device_request("setname&newname=Busy"))]),
        polls(NEW_PEER), devices=True),
    "new client beside blink asked back to back 5x8": lambda: probe(
        lambda p: p.attack(sources(5), 8, BackToBack(device_request("blink"))), polls(NEW_PEER), devices=True),
    "silent 100x1": lambda: probe(lambda p: p.attack(sources(100), 1, Silent()), polls()),
    "keep-alive idle 100x1": lambda: probe(lambda p: p.attack(sources(100), 1, IdleKeepAlive()), polls()),
}


def memory_rounds(rounds=5):
    """An idle server's resident memory before and after each of `rounds` rounds of body attacks."""
    host = DiagHost(start_seconds=0)
    try:
        host.wait_until_running()
        poll_during(host.port, 2)
        idle = [host.rss_bytes()]
        for _ in range(rounds):
            attacks = [Attack(host.port, sources(32), 1, PacedBodies(MIB, 70 * KIB), 20),
                       Attack(host.port, sources(8, first=100), 3, PacedBodies(8 * MIB, 4 * MIB), 20),
                       Attack(host.port, sources(2, first=200), 3, BODY_DROPS, 20)]
            for attack in attacks:
                attack.wait_for_end()
            poll_during(host.port, 4)  # idle again, but for a poll now and then
            idle.append(host.rss_bytes())
        return "idle resident memory " + " -> ".join(f"{rss / MIB:.1f}" for rss in idle) + " MiB"
    finally:
        host.kill()


def honest_client():
    """What an honest client meets: HTTP/1.0 and Connection: close, lines ending in a bare LF, and an
    empty line after a request before the next one comes 12 s later."""
    host = DiagHost(start_seconds=0)
    seen = []
    try:
        host.wait_until_running()
        for name, request in (("HTTP/1.0", b"GET /?action=getversion HTTP/1.0\r\n\r\n"),
                              ("Connection: close", b"GET /?action=getversion HTTP/1.1\r\nConnection: close\r\n\r\n")):
            with socket.create_connection(("127.0.0.1", host.port), timeout=70) as sock:
                started = time.monotonic()
                sock.sendall(request)
                reply = sock.recv(65536)
                said = [line.decode() for line in reply.split(b"\r\n") if line.startswith(b"Connection:")]
                try:
                    read_to_end(sock)
                    closed = f"closed after {time.monotonic() - started:.2f} s"
                except socket.timeout:
                    closed = f"still open after {time.monotonic() - started:.0f} s"
                seen.append(f"{name}: told {said}, {closed}")
        with socket.create_connection(("127.0.0.1", host.port), timeout=3) as sock:
            sock.sendall(b"GET /?action=getversion HTTP/1.1\nHost: x\n\n")
            try:
                seen.append("bare LF: " + ("answered" if sock.recv(65536).startswith(b"HTTP/1.1 200") else "closed"))
            except socket.timeout:
                seen.append("bare LF: no reply within 3 s")
        # Past the 10 s a header block has: a server that took the empty line for one closes by then.
        with socket.create_connection(("127.0.0.1", host.port), timeout=12) as sock:
            sock.sendall(b"GET /?action=getversion HTTP/1.1\r\n\r\n\r\n")
            sock.recv(65536)
            try:
                closed = sock.recv(1) == b""  # a close, waited for up to the socket's timeout
            except socket.timeout:
                closed = False
            except OSError:
                closed = True
            try:
                sock.sendall(b"GET /?action=getversion HTTP/1.1\r\n\r\n")
                answered = not closed and sock.recv(65536).startswith(b"HTTP/1.1 200")
            except OSError:
                answered = False
            seen.append(f"empty line after a request, the next 12 s later: {'answered' if answered else 'closed'}")
        return "; ".join(seen)
    finally:
        host.kill()


PROBES["memory after 5 rounds of body attacks"] = memory_rounds
PROBES["an honest client"] = honest_client


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("names", nargs="*")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    for name, run in PROBES.items():
        if args.names and name not in args.names:
            continue
        for _ in range(args.runs):
            print(f"| {name} | {run()} |", flush=True)


if __name__ == "__main__":
    main()

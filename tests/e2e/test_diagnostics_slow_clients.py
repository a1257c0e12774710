"""Clients that hold the server's connections as long as they can, against the front end with its
limits shortened to seconds. Loopback only (the whole of 127.0.0.0/8 is this machine), every wait
bounded."""
import http.client
import os
import socket
import threading
import time
import unittest

from diag_harness import WAIT_SECONDS, FrontHost, Peaks, wait_until
from test_diagnostics_http import GETVERSION_BODY

SLOW_PEER = "127.0.0.2"
GOOD_PEER = "127.0.0.1"
HEADER_MS = 1500
BODY_BASE_MS = 1000
BODY_RATE = 65536
SLOW_BODY_BYTES = 65536  # so a slow body has BODY_BASE_MS + 1000 ms
TRICKLE_SECONDS = 0.2    # well within the server's 1 s pause between two blocks of a body
MIB = 1024 * 1024


def host_binary_has(symbol):
    with open(os.environ["FRONT_HOST"], "rb") as binary:
        return symbol.encode() in binary.read()


UNDER_TSAN = host_binary_has("__tsan_init")
# How late a slow client may be closed. A sanitizer build on a busy machine notices a deadline late,
# and counts it from when it accepts the connection, which the client's connect does not wait for.
# Under ThreadSanitizer, beside other suites on two cores, a connection was seen closed more than
# three seconds past its deadline; its bound is then only that the server, not the client, ends it.
SLACK_SECONDS = 10.0 if UNDER_TSAN else 3.0


# AddressSanitizer keeps freed blocks back to catch use after free; with that, memory given back
# could not be told from memory kept.
os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=1"


def read_to_end(sock):
    """Everything the server sends before it closes the connection."""
    sock.settimeout(WAIT_SECONDS)
    data = b""
    try:
        while chunk := sock.recv(65536):
            data += chunk
    except ConnectionResetError:
        pass
    return data


class SlowClient(threading.Thread):
    """One connection from SLOW_PEER that sends its start at once and then a byte every
    TRICKLE_SECONDS, until the server closes it (or it gives up)."""

    def __init__(self, port, start, deadline_seconds):
        super().__init__(daemon=True)
        self.port = port
        self.start_bytes = start
        self.deadline_seconds = deadline_seconds
        self.started = None
        self.closed = None
        self.received = b""

    def run(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=WAIT_SECONDS,
                                        source_address=(SLOW_PEER, 0))
        self.started = time.monotonic()
        give_up = self.started + self.deadline_seconds + SLACK_SECONDS + 5
        try:
            sock.sendall(self.start_bytes)
            sock.settimeout(TRICKLE_SECONDS)
            while time.monotonic() < give_up:
                try:
                    chunk = sock.recv(65536)
                except socket.timeout:
                    sock.send(b"x")
                    continue
                if not chunk:
                    break
                self.received += chunk
        except OSError:
            pass  # reset or broken pipe: closed by the server
        finally:
            if time.monotonic() < give_up:
                self.closed = time.monotonic()
            sock.close()


class Poller(threading.Thread):
    """Asks for `target` ("getversion") every `interval` seconds from `source`, on a new connection
    each time, and keeps how long each answered poll took."""

    def __init__(self, port, interval=0.2, timeout=WAIT_SECONDS, source=GOOD_PEER, target="/?action=getversion"):
        super().__init__(daemon=True)
        self.port = port
        self.source = source
        self.target = target
        self.interval = interval
        self.timeout = timeout
        self.stop = threading.Event()
        self.answers = []
        self.seconds = []  # of each answer, in order
        self.answered_at = []  # when each answer was in, in order
        self.failures = []

    def run(self):
        while not self.stop.wait(self.interval):
            started = time.monotonic()
            conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.timeout,
                                              source_address=(self.source, 0))
            try:
                conn.request("GET", self.target)
                answer = conn.getresponse().read().decode()
                self.answered_at.append(time.monotonic())
                self.seconds.append(self.answered_at[-1] - started)
                self.answers.append(answer)
            except (OSError, http.client.HTTPException) as error:
                self.failures.append(f"{time.monotonic() - started:.3f} s: {error!r}")
            finally:
                conn.close()

    def polls(self):
        return len(self.answers) + len(self.failures)

    def wait_for_polls(self, count):
        """True once `count` polls have ended, answered or not; bounded only to end a failing test."""
        return wait_until(self.polls, lambda polls: polls >= count) >= count


class ServerUnderLoad(unittest.TestCase):
    def start_host(self, *options):
        self.host = FrontHost(*options)
        self.addCleanup(self.host.kill)
        self.addCleanup(self.host.finish)
        # A first request, so that what a request allocates once is in the baseline.
        conn = http.client.HTTPConnection("127.0.0.1", self.host.port, timeout=WAIT_SECONDS)
        conn.request("GET", "/?action=getversion")
        self.assertEqual(conn.getresponse().read().decode(), GETVERSION_BODY)
        conn.close()
        self.baseline_threads = self.host.settled_thread_count()
        self.baseline_rss = self.host.rss_bytes()

    def assert_back_to_baseline(self, rss_allowance):
        wait_until(self.host.thread_count, lambda threads: threads <= self.baseline_threads)
        self.assertEqual(self.host.thread_count(), self.baseline_threads)
        if UNDER_TSAN:
            print("resident memory not compared: ThreadSanitizer keeps records of every thread that ran")
            return
        rss = self.host.rss_bytes()
        print(f"rss baseline {self.baseline_rss / MIB:.1f} MiB, after {rss / MIB:.1f} MiB")
        self.assertLessEqual(rss, self.baseline_rss + rss_allowance)


class SlowClients(ServerUnderLoad):
    def flood_while_polling(self):
        poller = Poller(self.host.port)
        poller.start()
        self.assertTrue(poller.wait_for_polls(2), "a few polls before the flood")
        slow_header = b"GET /?action=getversion HTTP/1.1\r\nX-Slow: "
        slow_body = (b"POST /?action=getversion HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"b\"\r\n"
                     b"Content-Length: " + str(SLOW_BODY_BYTES).encode() + b"\r\n\r\n" + b"a" * (SLOW_BODY_BYTES - 4096))
        body_deadline = (BODY_BASE_MS + SLOW_BODY_BYTES * 1000 // BODY_RATE) / 1000
        # 40 slow header blocks and 32 slow bodies, interleaved so that both kinds get slots.
        clients = [SlowClient(self.host.port, slow_header, HEADER_MS / 1000) if i % 9 < 5
                   else SlowClient(self.host.port, slow_body, body_deadline) for i in range(72)]
        flood_start = time.monotonic()
        try:
            for c in clients:
                c.start()
            for c in clients:
                c.join(body_deadline + SLACK_SECONDS + WAIT_SECONDS)
            self.assertTrue(poller.wait_for_polls(poller.polls() + 3), "a few polls after the flood")
        finally:
            poller.stop.set()
            poller.join(WAIT_SECONDS)

        self.assertEqual(sum(1 for c in clients if c.deadline_seconds == HEADER_MS / 1000), 40)
        for i, c in enumerate(clients):
            self.assertIsNotNone(c.closed, f"slow client {i} was not closed")
            self.assertLessEqual(c.closed - c.started, c.deadline_seconds + SLACK_SECONDS,
                                 f"slow client {i} (deadline {c.deadline_seconds} s)")
        # Slow bodies that got a slot are refused with the invalid-header reply before closing.
        refused_bodies = [c for c in clients if c.received]
        self.assertGreater(len(refused_bodies), 0)
        for c in refused_bodies:
            self.assertIn(b'"Error": -127', c.received)
        self.assertEqual(poller.failures, [])
        for answer in poller.answers:
            self.assertEqual(answer, GETVERSION_BODY)
        # The slow clients hold their connections as long as the server's deadlines let them, about
        # two seconds; polls come every 0.2 s, and some are answered within that time however slowly
        # a loaded machine answers each (how many, it decides).
        flood_end = max(c.closed for c in clients)
        during = sum(1 for at in poller.answered_at if flood_start <= at <= flood_end)
        self.assertGreaterEqual(during, 2, f"polls answered during the {flood_end - flood_start:.1f} s flood")
        latest = max(c.closed - c.started - c.deadline_seconds for c in clients)
        print(f"{len(poller.answers)} polls answered, {during} of them during the flood; "
              f"{len(refused_bodies)} slow bodies refused; the latest closed {latest:.2f} s past its deadline")

    def test_a_well_behaved_peer_is_served_while_another_holds_slow_connections(self):
        self.start_host(f"header_ms={HEADER_MS}", f"body_base_ms={BODY_BASE_MS}", f"body_rate={BODY_RATE}")
        self.flood_while_polling()
        self.assert_back_to_baseline(8 * MIB)

    def test_a_peer_allowed_every_slot_gives_one_up_for_another_peer(self):
        # With no per-peer cap below the connection cap, the slow peer takes every slot: each poll
        # is served by closing one of its connections.
        self.start_host(f"header_ms={HEADER_MS}", f"body_base_ms={BODY_BASE_MS}", f"body_rate={BODY_RATE}",
                        "per_peer=32")
        self.flood_while_polling()
        self.assert_back_to_baseline(8 * MIB)


class BodyBudget(ServerUnderLoad):
    BUDGET = 32 * MIB
    BODY = 2 * MIB
    SENDERS = 32

    def test_bodies_beyond_the_budget_give_way_and_memory_stays_within_it_and_comes_back(self):
        # Thirty-two addresses each send three quarters of a 2 MiB body, one after another, then the
        # rest, side by side: up to half as much again as the budget is under way at once. Bodies are
        # charged as their bytes come, and whenever bytes do not fit, the body furthest behind gives
        # way (-127, or the connection ended while its bytes were still being sent); memory never
        # passes the budget, and all of it comes back.
        self.start_host()
        # Each asks to close after its reply, so that its reply is read to the end.
        head = (b"POST /?action=getversion HTTP/1.1\r\nConnection: close\r\n"
                b"Content-Type: multipart/form-data; boundary=\"b\"\r\n"
                b"Content-Length: " + str(self.BODY).encode() + b"\r\n\r\n")
        first = self.BODY * 3 // 4
        socks = [socket.create_connection(("127.0.0.1", self.host.port), timeout=WAIT_SECONDS,
                                          source_address=(f"127.0.0.{10 + i}", 0)) for i in range(self.SENDERS)]
        self.addCleanup(lambda: [sock.close() for sock in socks])
        peaks = Peaks(self.host, interval=0.02)
        peaks.start()
        cut = set()
        for i, sock in enumerate(socks):
            try:
                sock.sendall(head + b"d" * first)
            except OSError:
                cut.add(i)

        def finish(i):
            if i in cut:
                return None
            try:
                socks[i].sendall(b"d" * (self.BODY - first))
                return read_to_end(socks[i])
            except OSError:
                return None

        senders = [None] * self.SENDERS
        threads = [threading.Thread(target=lambda i=i: senders.__setitem__(i, finish(i))) for i in range(self.SENDERS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(WAIT_SECONDS)
        peaks.stop.set()
        peaks.join(WAIT_SECONDS)
        peak = peaks.rss

        answered = sum(1 for reply in senders if reply and b"ZORV_DI_OKAY" in reply)
        gave_way = sum(1 for reply in senders if not reply or b'"Error": -127' in reply)
        print(f"{answered} bodies answered, {gave_way} gave way; rss baseline {self.baseline_rss / MIB:.1f} MiB, "
              f"peak {peak / MIB:.1f} MiB")
        # How many give way depends on how far the server's reading runs behind the senders (the
        # kernel holds what it has not read yet, uncharged); which ones do is tested without sockets.
        self.assertEqual(answered + gave_way, self.SENDERS, senders)
        self.assertGreater(answered, 0)
        if UNDER_TSAN:
            # Its shadow of every byte the bodies touch is several times their size and grows with
            # the threads that ran, so the figure says nothing of the budget.
            print("resident memory not compared: ThreadSanitizer shadows every byte")
        else:
            self.assertLessEqual(peak, self.baseline_rss + self.BUDGET * 1.25 + 16 * MIB)
        self.assert_back_to_baseline(8 * MIB)


if __name__ == "__main__":
    unittest.main()

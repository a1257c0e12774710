"""Peers that try to hold the product's server for themselves, with its own limits: many addresses
trickling header blocks into every slot, and one address announcing large bodies it sends a byte at a
time. Each comes back whenever the server closes it. Beside them a polite client must still be served.
Loopback only (the whole of 127.0.0.0/8 is this machine); every loop is bounded in time."""
import multiprocessing
import selectors
import socket
import time
import unittest
import zlib

from diag_harness import WAIT_SECONDS, DiagHost, wait_until
from test_diagnostics_slow_clients import Poller
from test_diagnostics_upgrade import UpgradeCase, firmware

TRICKLE_SECONDS = 0.5    # one byte from each slow connection this often
REOPEN_SECONDS = 0.05    # a closed slow connection is opened again this soon (a spin would only load the test)
GRACE_SECONDS = 1.0      # the server's grace for a header block before it may give way
POLL_SECONDS = 0.5
ANSWER_SECONDS = 1.0     # what a poll may take to count as answered
MIB = 1024 * 1024


def _trickle(port, sources, per_source, start, seconds, counts):
    """Runs in a process of its own (so that its sockets never hold up the test's own clients):
    keeps `per_source` connections from every source address, each sending `start` at once and then
    a byte every TRICKLE_SECONDS; a connection the server closes is opened again. counts: shared
    integers [connections opened, connections closed by the server, replies with -127, connections
    closed after their header's grace]."""
    selector = selectors.DefaultSelector()
    due = {}       # open socket -> when its next byte is due
    opened_at = {}
    reopen = []    # (when, source) of connections to open again
    deadline = time.monotonic() + seconds

    def open_from(source):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.bind((source, 0))
        sock.setblocking(False)
        sock.connect_ex(("127.0.0.1", port))
        selector.register(sock, selectors.EVENT_WRITE, (source, False))
        opened_at[sock] = time.monotonic()
        counts[0] += 1

    def close(sock, source):
        selector.unregister(sock)
        sock.close()
        due.pop(sock, None)
        counts[1] += 1
        if time.monotonic() - opened_at.pop(sock) > GRACE_SECONDS:
            counts[3] += 1
        reopen.append((time.monotonic() + REOPEN_SECONDS, source))

    for source in sources:
        for _ in range(per_source):
            open_from(source)
    while (now := time.monotonic()) < deadline:
        for when, source in [item for item in reopen if item[0] <= now]:
            reopen.remove((when, source))
            open_from(source)
        for key, events in selector.select(timeout=0.02):
            sock, (source, connected) = key.fileobj, key.data
            try:
                if not connected:
                    if sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                        raise ConnectionRefusedError
                    sock.send(start)
                    selector.modify(sock, selectors.EVENT_READ, (source, True))
                    due[sock] = now + TRICKLE_SECONDS
                    continue
                data = sock.recv(65536)
                if data:
                    counts[2] += data.count(b'"Error": -127')
                    continue
            except OSError:
                pass
            close(sock, source)
        for sock, when in list(due.items()):
            if when <= now:
                try:
                    sock.send(b"x")
                    due[sock] = now + TRICKLE_SECONDS
                except BlockingIOError:
                    due[sock] = now + TRICKLE_SECONDS
                except OSError:
                    close(sock, selector.get_key(sock).data[0])
    for key in list(selector.get_map().values()):
        key.fileobj.close()


class SlowPeers:
    """The trickling peers in their own process, for `seconds` at most."""

    def __init__(self, port, sources, per_source, start, seconds):
        self.counts = multiprocessing.Array("l", 4)
        self.process = multiprocessing.get_context("fork").Process(
            target=_trickle, args=(port, sources, per_source, start, seconds, self.counts), daemon=True)
        self.process.start()

    def opened(self):
        return self.counts[0]

    def closed(self):
        return self.counts[1]

    def refused_bodies(self):
        return self.counts[2]

    def overtaken(self):
        return self.counts[3]

    def stop(self):
        self.process.terminate()
        self.process.join(WAIT_SECONDS)


class ManySlowHeaders(unittest.TestCase):
    PEERS = 40
    POLLS = 60  # 30 s of polls

    def test_forty_addresses_trickling_headers_cannot_keep_a_polite_client_out(self):
        host = DiagHost(start_seconds=0)
        self.addCleanup(host.kill)
        host.wait_until_running()
        sources = [f"127.0.0.{2 + i}" for i in range(self.PEERS)]
        slow = SlowPeers(host.port, sources, 1, b"GET /?action=getversion HTTP/1.1\r\nX-Slow: ", WAIT_SECONDS * 2)
        self.addCleanup(slow.stop)
        # Polls start once the server's 32 slots are full of slow headers past their grace: the
        # first of them was overtaken by a slow peer that had found every slot taken. (In the first
        # second every header is within its grace, and a newcomer finds no slot.)
        self.assertGreater(wait_until(slow.overtaken, lambda overtaken: overtaken > 0), 0)

        poller = Poller(host.port, interval=POLL_SECONDS, timeout=5)
        poller.start()
        try:
            self.assertTrue(poller.wait_for_polls(self.POLLS))
        finally:
            poller.stop.set()
            poller.join(WAIT_SECONDS)
        slow.stop()

        polls = poller.polls()
        in_time = [t for t, answer in zip(poller.seconds, poller.answers)
                   if t <= ANSWER_SECONDS and '"Error": 0' in answer]
        print(f"{len(in_time)} of {polls} polls answered within {ANSWER_SECONDS} s "
              f"(slowest {max(poller.seconds, default=None)}); slow peers opened {slow.opened()} connections, "
              f"{slow.closed()} closed by the server; unanswered: {poller.failures}")
        self.assertGreaterEqual(len(in_time), 0.95 * polls)
        # The slow peers were at work all along: turned away or overtaken again and again.
        self.assertGreater(slow.closed(), self.PEERS)
        host.finish()


class OneAddressAnnouncingLargeBodies(UpgradeCase):
    SLOW_PEER = "127.0.0.5"

    def test_an_upload_from_elsewhere_is_taken_while_one_address_trickles_four_large_bodies(self):
        head = (b"POST /?action=getversion HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"b\"\r\n"
                b"Content-Length: " + str(8 * MIB).encode() + b"\r\n\r\n--b\r\n")
        slow = SlowPeers(self.host.port, [self.SLOW_PEER], 4, head, WAIT_SECONDS)
        self.addCleanup(slow.stop)
        # Its fourth body is past its share of the budget and refused at once with the -127 reply (and
        # later each body is cut for its pace). Once one was, it holds what it can; the upload goes
        # ahead in any case, bounded only so that a server without a share still meets the upload.
        refused_before = wait_until(slow.refused_bodies, lambda refused: refused > 0, timeout=10)

        content, data = firmware(sectors=2)
        reply, length = self.post([("fw.qfw", content)])
        slow.stop()
        self.assertEqual(reply["GeneralReturn"]["Error"], 0, reply)
        self.assertEqual(reply["Size"], length)
        self.assertEqual(self.host.physics("FlashedSectors"), 2)
        self.assertEqual(self.host.physics("FlashChecksum"), zlib.adler32(data))
        self.assertGreater(refused_before, 0, "the slow peer's bodies were all held")
        print(f"slow peer opened {slow.opened()} connections, {slow.closed()} closed by the server, "
              f"{slow.refused_bodies()} bodies refused")


if __name__ == "__main__":
    unittest.main()

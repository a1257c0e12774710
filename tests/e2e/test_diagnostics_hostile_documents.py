"""Requests meant to take the server's memory or its connections, against the front end over real
TCP on the loopback: "setconfig" documents that nest too deep or hold millions of values, and idle
connections from many addresses. A polite client keeps being served throughout."""
import json
import socket
import threading
import time
import unittest

from diag_harness import WAIT_SECONDS, wait_until
from test_diagnostics_http import GETVERSION_BODY
from test_diagnostics_slow_clients import MIB, UNDER_TSAN, Poller, ServerUnderLoad

SETCONFIG = "/?model=morvo%20qrk&canbus=&id=3&action=setconfig"
BUDGET = 32 * MIB


def multipart_post(target, document):
    body = (b"--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.json\"\r\n\r\n" + document
            + b"\r\n--b--\r\n")
    return (b"POST " + target.encode() + b" HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"b\"\r\n"
            b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


def exchange(port, request, source):
    """Sends one request from the source address and returns the parsed reply body."""
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT_SECONDS, source_address=(source, 0)) as sock:
        sock.sendall(request)
        data = b""
        while b"\r\n\r\n" not in data or len(data) < reply_length(data):
            chunk = sock.recv(65536)
            if not chunk:
                raise ConnectionError(f"closed after {len(data)} bytes: {data[:200]!r}")
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    return json.loads(body[:reply_length(data) - len(head) - 4])


def reply_length(data):
    head, found, _ = data.partition(b"\r\n\r\n")
    if not found:
        return len(data) + 1
    length = [line for line in head.split(b"\r\n") if line.startswith(b"Content-Length: ")][0][16:]
    return len(head) + 4 + int(length)


class HostileDocuments(ServerUnderLoad):
    def test_deep_and_huge_documents_are_refused_while_memory_stays_within_the_budget(self):
        self.start_host("body_gap_ms=30000")  # a busy sanitizer build may pause between blocks
        deep = b"[" * 100_000 + b"]" * 100_000
        huge = b"[" + b",".join([b"0"] * 4_000_000) + b"]"
        documents = [deep, huge] + [huge] * 3  # the last three at once, from three addresses

        poller = Poller(self.host.port)
        poller.start()
        replies = []
        peak = [self.host.rss_bytes()]
        try:
            replies.append(exchange(self.host.port, multipart_post(SETCONFIG, deep), "127.0.0.20"))
            replies.append(exchange(self.host.port, multipart_post(SETCONFIG, huge), "127.0.0.21"))
            together = []
            senders = [threading.Thread(target=lambda i=i: together.append(
                exchange(self.host.port, multipart_post(SETCONFIG, huge), f"127.0.0.{30 + i}"))) for i in range(3)]
            for sender in senders:
                sender.start()
            # Resident memory sampled until every sender has its reply.
            deadline = time.monotonic() + WAIT_SECONDS
            for sender in senders:
                while sender.is_alive() and time.monotonic() < deadline:
                    peak.append(self.host.rss_bytes())
                    sender.join(0.02)
            replies.extend(together)
            self.assertTrue(poller.wait_for_polls(poller.polls() + 3), "a few polls after the documents")
        finally:
            poller.stop.set()
            poller.join(WAIT_SECONDS)

        self.assertEqual(len(replies), len(documents))
        for reply in replies:
            self.assertEqual(reply["GeneralReturn"]["Error"], -700)
            self.assertEqual(reply["GeneralReturn"]["ErrorMessage"], "ZORV_DI_InvalidJson")
            self.assertNotIn("Device", reply)
        self.assertEqual(poller.failures, [])
        self.assertGreaterEqual(len(poller.answers), 3)
        for answer in poller.answers:
            self.assertEqual(answer, GETVERSION_BODY)
        print(f"rss baseline {self.baseline_rss / MIB:.1f} MiB, peak {max(peak) / MIB:.1f} MiB; "
              f"{len(poller.answers)} polls answered")
        if UNDER_TSAN:
            print("resident memory not compared: ThreadSanitizer shadows every byte")
        else:
            self.assertLessEqual(max(peak), self.baseline_rss + BUDGET * 1.25 + 16 * MIB)
        self.assert_back_to_baseline(8 * MIB)


class IdleConnections(ServerUnderLoad):
    ADDRESSES = 40

    def test_idle_connections_from_many_addresses_give_way_to_a_polite_poller(self):
        self.start_host()  # the product's limits: 32 connections, an idle timeout of a minute
        idle = [socket.create_connection(("127.0.0.1", self.host.port), timeout=WAIT_SECONDS,
                                         source_address=(f"127.0.0.{10 + i}", 0)) for i in range(self.ADDRESSES)]
        def poll():
            try:
                return exchange(self.host.port, b"GET /?action=getversion HTTP/1.1\r\n\r\n", "127.0.0.1")
            except ConnectionError:
                return None  # turned away at the door

        try:
            # A connection that has said nothing keeps its slot only through the short grace a
            # request's header block gets (a newcomer meanwhile is turned away); then each poll gets
            # a slot by closing the one silent longest, long before any idle timeout.
            self.assertIsNotNone(wait_until(poll, lambda reply: reply is not None))
            for _ in range(5):
                reply = poll()
                self.assertIsNotNone(reply, "a poll was turned away once the silent ones were past their grace")
                self.assertEqual(reply["GeneralReturn"]["Error"], 0)
            closed = 0
            for sock in idle:
                sock.settimeout(0.05)
                try:
                    closed += sock.recv(1) == b""
                except socket.timeout:
                    pass
                except ConnectionResetError:
                    closed += 1
            # The eight beyond the cap took slots of earlier ones, and the first poll one more (a
            # later one may find the slot of a poll that has already left).
            self.assertGreaterEqual(closed, self.ADDRESSES - 32 + 1)
        finally:
            for sock in idle:
                sock.close()
        self.assert_back_to_baseline(8 * MIB)


if __name__ == "__main__":
    unittest.main()

"""Hostile input against the product's server: afterwards it still answers, has not crashed and
has no connection thread left behind."""
import json
import os
import socket
import time
import unittest

from diag_harness import LEAVING, SLOTS, WAIT_SECONDS, DiagHost, connection, get

INVALID_HEADER_REPLY = {"GeneralReturn": {"Action": "", "Device": "", "ID": "", "Error": -127,
                                          "ErrorMessage": "Invalid HTTP Header"}}


def open_socket(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT_SECONDS)
    return sock


def read_reply_then_close(sock):
    """The one reply the server sends before closing, parsed."""
    data = b""
    while True:
        try:
            chunk = sock.recv(65536)
        except ConnectionResetError:
            break
        if not chunk:
            break
        data += chunk
    sock.close()
    head, _, body = data.partition(b"\r\n\r\n")
    length = int([line for line in head.split(b"\r\n") if line.startswith(b"Content-Length: ")][0][16:])
    return json.loads(body[:length])


class HostileInput(unittest.TestCase):
    def setUp(self):
        self.host = DiagHost(start_seconds=0)
        self.addCleanup(self.host.kill)
        self.host.wait_until_running()
        # Before any connection: the threads of a running server without clients.
        self.idle_threads = self.host.settled_thread_count()

    def wait_for_threads_at_most(self, limit):
        deadline = time.monotonic() + WAIT_SECONDS
        while self.host.thread_count() > limit and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.host.thread_count()

    def assert_still_serving_without_leftover_threads(self):
        self.assertIsNone(self.host.proc.poll(), "the host died")
        conn = connection(self.host.port)
        response, body = get(conn, "/?action=getversion")
        conn.close()
        self.assertEqual(json.loads(body)["GeneralReturn"]["Error"], 0)
        self.assertEqual(self.wait_for_threads_at_most(self.idle_threads), self.idle_threads)
        self.host.finish()

    def test_oversized_and_malformed_requests_are_refused(self):
        cases = [
            b"GET /?action=getversion HTTP/1.1\r\nX-Padding: " + b"a" * 20_000 + b"\r\n\r\n",
            b"POST /?action=getversion HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=x\r\n"
            b"Content-Length: 9223372036854775808\r\n\r\n",
            b"POST /?action=getversion HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=x\r\n"
            b"Content-Length: 9000000\r\n\r\n--x\r\n",
            b"POST / HTTP/1.1\r\nContent-Length: twelve\r\n\r\n",
            os.urandom(20_000).replace(b"\r\n\r\n", b"____"),
        ]
        for request in cases:
            sock = open_socket(self.host.port)
            sock.sendall(request)
            self.assertEqual(read_reply_then_close(sock), INVALID_HEADER_REPLY, request[:60])
        self.assert_still_serving_without_leftover_threads()

    def test_truncated_multipart_and_random_bytes_then_hang_up(self):
        truncated = (b"POST /?action=getversion HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"b\"\r\n"
                     b"Content-Length: 5000\r\n\r\n--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nabc")
        for payload in (truncated, os.urandom(3000), b"\r\n\r\n\r\n", b"GET"):
            sock = open_socket(self.host.port)
            sock.sendall(payload)
            sock.close()
        self.assert_still_serving_without_leftover_threads()

    def test_two_hundred_connections_at_once(self):
        sockets = [open_socket(self.host.port) for _ in range(200)]
        # One address past its cap: each newcomer takes the slot of its own connection idle longest,
        # or is closed at once. How many are served depends on how far the server's accepting runs
        # ahead of this client's requests (all of them, when the server is slower than the client);
        # that it is served, and never holds more than its slots and the connections on their way
        # out, does not.
        served = 0
        peak_threads = self.host.thread_count()
        for sock in sockets:
            try:
                sock.sendall(b"GET /?action=getversion HTTP/1.1\r\n\r\n")
                sock.settimeout(WAIT_SECONDS)
                served += sock.recv(65536).startswith(b"HTTP/1.1 200 OK")
            except (ConnectionResetError, BrokenPipeError):
                pass
            peak_threads = max(peak_threads, self.host.thread_count())
        self.assertGreater(served, 0)
        self.assertLessEqual(peak_threads, self.idle_threads + SLOTS + LEAVING)
        for sock in sockets:
            sock.close()
        self.assert_still_serving_without_leftover_threads()

    def test_client_that_disconnects_mid_reply(self):
        for _ in range(3):
            sock = open_socket(self.host.port)
            # Two thousand pipelined requests: far more reply than the socket buffers hold.
            sock.sendall(b"GET /?action=getversion HTTP/1.1\r\n\r\n" * 2000)
            sock.shutdown(socket.SHUT_WR)  # half-closed: the reset that follows makes sends fail with EPIPE
            sock.recv(100)
            sock.close()
        self.assert_still_serving_without_leftover_threads()


if __name__ == "__main__":
    unittest.main()

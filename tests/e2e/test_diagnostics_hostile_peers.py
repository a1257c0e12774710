"""Peers that try to hold the product's server for themselves, each stalling in one phase a peer can
stall (its header, its body, the reading of its replies), from a few addresses or from hundreds, and
each coming back whenever the server closes it. Beside them a polite client that polls every half
second must be answered within a second, and the server stays within its threads and memory.
Loopback only; every loop is bounded in time."""
import http.client
import json
import os
import time
import unittest
import zlib

from diag_harness import LEAVING, SLOTS, WAIT_SECONDS, DiagHost, connection, wait_until
from hostile_peers import (KIB, MIB, Attack, PacedBodies, Peaks, SlowReader, Trickle, multipart_head,
                           poll_during, sources)
from test_diagnostics_slow_clients import UNDER_TSAN
from test_diagnostics_upgrade import DEVICE, PRODUCT, UpgradeCase, firmware

POLLS = 60                 # 30 s of polls, one every half second
ANSWERED_SHARE = 0.95      # of them answered within a second
BODY_BUDGET = 32 * MIB
# What the server may hold beside the bodies: a little of its own, and what a connection's thread
# costs (the sanitizer builds' allocator caches and stack shadow come to about a MiB each).
FIXED_MEMORY = 16 * MIB + (SLOTS + LEAVING) * MIB
PACE = 64 * KIB            # the least a body or a reader of replies must average
JUST_ABOVE_PACE = 70 * KIB
SLOW_HEADER = b"GET /?action=getversion HTTP/1.1\r\nX-Slow: "

# AddressSanitizer keeps freed blocks back to catch use after free; with that, memory given back
# could not be told from memory kept.
os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=1"


class StalledPhases(unittest.TestCase):
    """One attack per case, beside a polite client that polled before it began: the configuration
    tool on the robot's network, already talking to the robot when the attack starts."""

    def attack(self, name, addresses, per_address, behaviour):
        host = DiagHost(start_seconds=0)
        self.addCleanup(host.kill)
        host.wait_until_running()
        before = poll_during(host.port, 2)
        self.assertEqual(before.in_time, 2, f"polls before the attack: {before}")
        threads = host.settled_thread_count()
        rss = host.rss_bytes()

        peaks = Peaks(host)
        peaks.start()
        attack = Attack(host.port, sources(addresses), per_address, behaviour, WAIT_SECONDS * 2)
        self.addCleanup(attack.stop)
        figure = poll_during(host.port, POLLS)
        attack.stop()
        peaks.stop.set()
        peaks.join(WAIT_SECONDS)
        print(f"{name}: {figure}; the attack opened {attack.opened()} connections, {attack.closed()} closed "
              f"by the server; threads {threads} before, {peaks.threads} at most; resident memory "
              f"{rss / MIB:.1f} MiB before, {peaks.rss / MIB:.1f} MiB at most")
        self.assertGreaterEqual(figure.in_time, ANSWERED_SHARE * figure.polls, str(figure))
        self.assertGreater(attack.closed(), 0, "the attack never lost a connection")
        # Connection threads: the slots and those on their way out, whatever the attack.
        self.assertLessEqual(peaks.threads, threads + SLOTS + LEAVING)
        if not UNDER_TSAN:  # its shadow of every thread that ran grows for good
            self.assertLessEqual(peaks.rss, rss + BODY_BUDGET + FIXED_MEMORY)
        host.finish()

    def test_slow_readers_of_pipelined_replies_from_four_addresses(self):
        self.attack("slow readers, 4 x 8", 4, 8, SlowReader())

    def test_bodies_trickled_after_a_whole_header_from_forty_addresses(self):
        self.attack("slow bodies, 40 x 1", 40, 1, Trickle(multipart_head(MIB) + b"--b\r\n"))

    def test_bodies_paced_just_above_the_minimum_from_thirty_two_addresses(self):
        self.attack("paced 1 MiB bodies, 32 x 1", 32, 1, PacedBodies(MIB, JUST_ABOVE_PACE))

    def test_headers_trickled_from_forty_addresses(self):
        self.attack("slow headers, 40 x 1", 40, 1, Trickle(SLOW_HEADER))

    def test_headers_trickled_from_two_hundred_and_fifty_addresses(self):
        self.attack("slow headers, 250 x 1", 250, 1, Trickle(SLOW_HEADER))


class Uploads(UpgradeCase):
    """A firmware upload from one address while other addresses hold bodies of their own."""

    def upload(self, content):
        """A multipart POST of the file to "fieldupgrade" on a connection of its own: the reply's
        "Error", or None when the connection failed."""
        conn = connection(self.host.port)
        try:
            body = (b"--zb\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fw.qfw\"\r\n"
                    b"Content-Type: application/octet-stream\r\n\r\n" + content + b"\r\n--zb--\r\n")
            conn.request("POST", DEVICE + "&action=fieldupgrade", body=body,
                         headers={"Content-Type": "multipart/form-data; boundary=zb"})
            reply = json.loads(conn.getresponse().read())
            self.assertEqual(reply["Size"], len(body))
            return reply["GeneralReturn"]["Error"]
        except (OSError, http.client.HTTPException):
            return None  # refused: the server closed the connection while the body was still coming
        finally:
            conn.close()

    def progress_error(self):
        conn = connection(self.host.port)
        try:
            return self.request("&action=progress", conn)["GeneralReturn"]["Error"]
        finally:
            conn.close()

    def assert_flashed(self, data):
        """Once no upgrade runs: the last flash wrote the file's sectors."""
        self.assertEqual(wait_until(self.progress_error, lambda e: e == -126), -126)
        self.assertEqual(self.host.physics("FlashChecksum"), zlib.adler32(data))

    def test_an_upload_is_taken_while_one_address_trickles_four_large_bodies(self):
        slow = Attack(self.host.port, ["127.0.0.5"], 4, Trickle(multipart_head(8 * MIB) + b"--b\r\n"), WAIT_SECONDS)
        self.addCleanup(slow.stop)
        # Its fourth body is past its share of the budget and refused at once with the -127 reply (and
        # later each body is cut for its pace). Once one was, it holds what it can; the upload goes
        # ahead in any case, bounded only so that a server without a share still meets the upload.
        refused_before = wait_until(slow.refused_bodies, lambda refused: refused > 0, timeout=10)
        content, data = firmware(sectors=2)
        error = self.upload(content)
        slow.stop()
        self.assertEqual(error, 0)
        self.assertEqual(self.host.physics("FlashedSectors"), 2)
        self.assert_flashed(data)
        self.assertGreater(refused_before, 0, "the slow peer's bodies were all held")

    UPLOADS = 10
    UPLOAD_EVERY = 3.0

    def uploads_beside(self, addresses):
        """Addresses that keep three 8 MiB bodies each going just above the pace; another address
        uploads an 8 MiB firmware file every few seconds. The file is another model's, so that each
        upload is answered as soon as the device layer has read it whole (-202), with no flash."""
        attack = Attack(self.host.port, sources(addresses, first=20), 3, PacedBodies(8 * MIB, JUST_ABOVE_PACE),
                        WAIT_SECONDS * 3)
        self.addCleanup(attack.stop)
        # The attack's bodies fill the budget and have been under way past the grace a body is given.
        fills = BODY_BUDGET // (8 * MIB)
        self.assertGreaterEqual(wait_until(attack.old_connections, lambda old: old >= fills), fills)
        content, _ = firmware(sectors=(8 * MIB - 64 * KIB) // 1545, product=PRODUCT + 1)
        outcomes = []
        for _ in range(self.UPLOADS):
            next_upload = time.monotonic() + self.UPLOAD_EVERY
            outcomes.append(self.upload(content))
            wait_until(time.monotonic, lambda now: now >= next_upload, timeout=self.UPLOAD_EVERY + 1)
        attack.stop()
        taken = [e for e in outcomes if e == -202]
        print(f"beside {addresses} addresses: {len(taken)} of {len(outcomes)} uploads taken ({outcomes}); the "
              f"attack opened {attack.opened()} connections, {attack.closed()} closed by the server")
        self.assertGreaterEqual(len(taken), 0.9 * len(outcomes))

    def test_uploads_are_taken_beside_two_addresses_pacing_large_bodies(self):
        self.uploads_beside(2)

    def test_uploads_are_taken_beside_four_addresses_pacing_large_bodies(self):
        self.uploads_beside(4)


if __name__ == "__main__":
    unittest.main()

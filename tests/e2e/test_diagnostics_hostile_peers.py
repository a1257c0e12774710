"""Peers that try to hold the product's server for themselves, each stalling in one phase a peer can
stall (its header, its body, the reading of its replies), from a few addresses or from hundreds, and
each coming back whenever the server closes it or it hangs up. Beside them two polite clients that
poll every quarter second must be answered within a second: one the server answered before, and one
it never saw. The server stays within its threads and memory. Uploads are taken beside bodies that
crawl, bodies dropped early and bodies that fill the budget. Peers that keep the devices busy, asking
a device action again as soon as it is answered, leave a new client's requests that need no device
answered within a second. Each attack runs at a scale a sanitizer
build on two cores carries; tests/e2e/probe_hostile_peers.py runs them at full scale. Loopback only;
every loop is bounded in time."""
import concurrent.futures
import os
import time
import unittest

from diag_harness import LEAVING, SLOTS, WAIT_SECONDS, DiagHost, Peaks, wait_until
from hostile_peers import (KIB, MIB, Attack, BackToBack, HangUp, PacedBodies, SlowReader, Trickle, answered_twice,
                           device_request, host_with_devices, multipart_head, poll_during, sources, upload)
from test_diagnostics_slow_clients import GOOD_PEER, UNDER_TSAN
from test_diagnostics_upgrade import DEVICE, PRODUCT, UpgradeCase, firmware

POLLS = 20                 # each client's polls, one every POLL_SECONDS
ANSWERED_SHARE = 0.95      # of them answered within a second
NEW_PEER = "127.9.0.1"     # an address the server never answered
OTHER_NEW_PEER = "127.9.0.2"
BODY_BUDGET = 32 * MIB
# What the server may hold beside the bodies: a little of its own, and what a connection's thread
# costs (the sanitizer builds' allocator caches and stack shadow come to about a MiB each).
FIXED_MEMORY = 16 * MIB + (SLOTS + LEAVING) * MIB
JUST_ABOVE_PACE = 70 * KIB  # the least a body must average is 64 KiB a second
SLOW_HEADER = b"GET /?action=getversion HTTP/1.1\r\nX-Slow: "
PARTIAL_LINE = b"GET /?action=getversion HT"

# AddressSanitizer keeps freed blocks back to catch use after free; with that, memory given back
# could not be told from memory kept.
os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=1"


class StalledPhases(unittest.TestCase):
    """One attack per case, against a fresh server."""

    def attack(self, name, addresses, per_address, behaviour, at_once=None, proven=()):
        host = DiagHost(start_seconds=0)
        self.addCleanup(host.kill)
        host.wait_until_running()
        before = poll_during(host.port, 2)  # the configuration tool talked to the robot before
        self.assertEqual(before.in_time, 2, f"polls before the attack: {before}")
        answered_twice(host.port, proven)
        threads = host.settled_thread_count()
        rss = host.rss_bytes()

        peaks = Peaks(host)
        peaks.start()
        # Its connects are all on their way (more than the slots) when the polls begin.
        attack = Attack(host.port, addresses, per_address, behaviour, WAIT_SECONDS * 2, at_once)
        self.addCleanup(attack.stop)
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            known, new = pool.map(lambda source: poll_during(host.port, POLLS, source), (GOOD_PEER, NEW_PEER))
        attack.stop()
        peaks.stop.set()
        peaks.join(WAIT_SECONDS)
        print(f"{name}: answered before: {known}; never answered: {new}; the attack opened {attack.opened()} "
              f"connections, {attack.closed()} closed by the server; threads {threads} before, {peaks.threads} at "
              f"most; resident memory {rss / MIB:.1f} MiB before, {peaks.rss / MIB:.1f} MiB at most")
        for figure in (known, new):
            self.assertGreaterEqual(figure.in_time, ANSWERED_SHARE * figure.polls, str(figure))
        self.assertGreater(attack.closed() + attack.hung_up(), 0, "the attack never lost a connection")
        # Connection threads: the slots and those on their way out, whatever the attack.
        self.assertLessEqual(peaks.threads, threads + SLOTS + LEAVING)
        if not UNDER_TSAN:  # its shadow of every thread that ran grows for good
            self.assertLessEqual(peaks.rss, rss + BODY_BUDGET + FIXED_MEMORY)
        host.finish()

    def test_slow_readers_of_pipelined_replies_from_four_addresses(self):
        self.attack("slow readers, 4 x 8", sources(4), 8, SlowReader())

    def test_bodies_trickled_after_a_whole_header_from_forty_addresses(self):
        self.attack("slow bodies, 40 x 1", sources(40), 1, Trickle(multipart_head(MIB) + b"--b\r\n"))

    def test_bodies_paced_just_above_the_minimum_from_thirty_two_addresses(self):
        self.attack("paced 1 MiB bodies, 32 x 1", sources(32), 1, PacedBodies(MIB, JUST_ABOVE_PACE))

    def test_headers_trickled_from_a_hundred_addresses_and_one_of_the_polite_clients_own(self):
        # A connection of its own that stalls, and is closed for it, bars nothing of its address.
        self.attack("slow headers, 100 x 1 and the polite address's own", [GOOD_PEER] + sources(100), 1,
                    Trickle(SLOW_HEADER))

    def test_headers_trickled_from_a_hundred_addresses_at_a_time_rotating_over_a_thousand(self):
        self.attack("slow headers, 100 at a time over 1,000", sources(1000), 1, Trickle(SLOW_HEADER), at_once=100)

    def test_answered_addresses_hanging_up_inside_the_header_grace(self):
        # Never behind their pace nor past any grace: each is furthest behind all the same once its
        # slot is wanted.
        cyclers = sources(SLOTS + 1, first=300)
        self.attack("partial request lines hung up at 0.8 s, 33 x 1", cyclers, 1, HangUp(PARTIAL_LINE, 0.8, reopen=0.1),
                    proven=cyclers)


class DeviceActions(unittest.TestCase):
    """64 connections from 8 addresses, each asking a device action of the Morvo QRK 3 again as soon
    as it is answered, against the server with simulated devices. Beside them a client never answered
    before polls "getversion", and another "getdevices": neither waits for the devices."""

    def attack(self, name, action):
        host = host_with_devices()
        self.addCleanup(host.kill)
        attack = Attack(host.port, sources(8, first=400), 8, BackToBack(device_request(action)), WAIT_SECONDS * 2)
        self.addCleanup(attack.stop)
        served = wait_until(lambda: attack.replies() - attack.busy_replies(), lambda n: n >= 8)
        self.assertGreaterEqual(served, 8, "the devices never answered the attack")
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            version, devices = pool.map(lambda job: poll_during(host.port, POLLS, *job),
                                        ((NEW_PEER, "/?action=getversion"), (OTHER_NEW_PEER, "/?action=getdevices")))
        attack.stop()
        print(f"{name}: getversion: {version}; getdevices: {devices}; the attack had {attack.replies()} replies, "
              f"{attack.busy_replies()} of them -100, on {attack.opened()} connections")
        for figure in (version, devices):
            self.assertGreaterEqual(figure.in_time, ANSWERED_SHARE * figure.polls, str(figure))
        self.assertGreater(attack.busy_replies(), 0, "no request of an address already waiting was refused")
        host.finish()  # its connection threads, still in line for the devices, end with the server

    def test_blink_asked_back_to_back_on_sixty_four_connections_from_eight_addresses(self):
        self.attack("blink, 8 x 8", "blink")

    def test_selftest_asked_back_to_back_on_sixty_four_connections_from_eight_addresses(self):
        self.attack("selftest, 8 x 8", "selftest")


class Uploads(UpgradeCase):
    """Firmware uploads from one address while other addresses hold bodies of their own. The file is
    another model's, so that each upload is answered as soon as the device layer has read it whole
    (-202), with no flash. Of uploads side by side, one that comes while another is under way is
    refused as a second upgrade (-100), also once its body is whole: taken all the same."""

    UPLOADS = 5

    def uploads_beside(self, attack, file_bytes, at_once=1):
        """`UPLOADS` rounds of `at_once` uploads of a file of `file_bytes` side by side: the share
        taken."""
        content, _ = firmware(sectors=(file_bytes - 9) // 1545, product=PRODUCT + 1)
        outcomes = []
        for _ in range(self.UPLOADS):
            with concurrent.futures.ThreadPoolExecutor(at_once) as pool:
                replies = pool.map(lambda i: upload(self.host.port, DEVICE + "&action=fieldupgrade", content,
                                                    f"127.8.0.{1 + i}"), range(at_once))
            outcomes += [None if reply is None else reply["Error"] for reply in replies]
        attack.stop()
        taken = [error for error in outcomes if error in (-202, -100)]
        print(f"{len(taken)} of {len(outcomes)} uploads of {len(content) / MIB:.1f} MiB taken ({outcomes}); the "
              f"attack opened {attack.opened()} connections, {attack.closed()} closed by the server, "
              f"{attack.refused_bodies()} bodies refused")
        return len(taken) / len(outcomes)

    def test_uploads_are_taken_beside_bodies_dropped_inside_their_grace(self):
        def dropped_bodies():
            # Each announces 8 MiB, sends 64 KiB and hangs up at 1.8 s, to come back at once.
            attack = Attack(self.host.port, sources(2, first=20), 3,
                            HangUp(multipart_head(8 * MIB) + b"d" * (64 * KIB), 1.8), WAIT_SECONDS * 3)
            self.addCleanup(attack.stop)
            wait_until(attack.opened, lambda opened: opened >= 6)
            return attack

        self.assertGreaterEqual(self.uploads_beside(dropped_bodies(), 1_500_000, at_once=4), 0.9)
        self.assertGreaterEqual(self.uploads_beside(dropped_bodies(), 8 * MIB), 0.9)

    def test_uploads_are_taken_beside_bodies_on_pace_that_fill_the_budget(self):
        # Twelve bodies well above the least pace, which fill the budget within seconds: those
        # started first give way to each upload.
        attack = Attack(self.host.port, sources(4, first=20), 3, PacedBodies(8 * MIB, 400 * KIB), WAIT_SECONDS * 3)
        self.addCleanup(attack.stop)
        self.assertGreaterEqual(wait_until(attack.bytes_sent, lambda sent: sent >= BODY_BUDGET), BODY_BUDGET)
        self.assertGreaterEqual(self.uploads_beside(attack, 8 * MIB), 0.9)
        self.assertGreater(attack.refused_bodies() + attack.closed(), 0, "no body gave way")


if __name__ == "__main__":
    unittest.main()

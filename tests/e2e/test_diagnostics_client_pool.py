"""A client's own connections never lock it out: a tool keeping a pool larger than a peer's share of
the slots, and a tool that closes each connection after its reply and opens the next at once. Against
the product's server on 127.0.0.1; every wait bounded."""
import http.client
import threading
import time
import unittest

from diag_harness import WAIT_SECONDS, DiagHost

PER_PEER = 8  # connections one address holds at most


def getversion(conn):
    conn.request("GET", "/?action=getversion")
    return conn.getresponse().read().decode()


class ClientPool(unittest.TestCase):
    def setUp(self):
        self.host = DiagHost(start_seconds=0)
        self.addCleanup(self.host.kill)
        self.host.wait_until_running()

    def tearDown(self):
        self.host.finish()

    def test_a_pool_larger_than_a_peers_share_is_served_whole(self):
        pool = []
        try:
            for i in range(PER_PEER + 4):
                conn = http.client.HTTPConnection("127.0.0.1", self.host.port, timeout=WAIT_SECONDS)
                pool.append(conn)
                self.assertIn('"Error": 0', getversion(conn), f"connection {i}")
            # Each newcomer past the share took the place of the pool's connection idle longest: the
            # newest are all open and served again.
            for i, conn in enumerate(pool[-PER_PEER:]):
                self.assertIn('"Error": 0', getversion(conn), f"connection {len(pool) - PER_PEER + i}, again")
        finally:
            for conn in pool:
                conn.close()

    def test_connections_closed_after_each_reply_and_opened_again_at_once_are_all_served(self):
        seconds = 30
        stop = time.monotonic() + seconds
        answered = [0] * PER_PEER
        failures = []

        def client(index):
            while time.monotonic() < stop and not failures:
                conn = http.client.HTTPConnection("127.0.0.1", self.host.port, timeout=WAIT_SECONDS)
                try:
                    if '"Error": 0' not in getversion(conn):
                        failures.append(f"client {index}: a wrong reply")
                    answered[index] += 1
                except (OSError, http.client.HTTPException) as error:
                    failures.append(f"client {index} after {answered[index]} replies: {error!r}")
                finally:
                    conn.close()

        threads = [threading.Thread(target=client, args=(i,)) for i in range(PER_PEER)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(seconds + WAIT_SECONDS)
        print(f"{sum(answered)} requests answered in {seconds} s on {PER_PEER} connections opened again and again")
        self.assertEqual(failures, [])
        self.assertGreater(min(answered), 0)


if __name__ == "__main__":
    unittest.main()

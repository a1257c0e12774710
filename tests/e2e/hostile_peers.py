"""Peers that try to hold the product's server for themselves, each stalling in one phase of a
request, from as many loopback addresses as a test likes (the whole of 127.0.0.0/8 is this machine),
and what a test measures beside them: a polite client's polls and the server's peaks.

Besides the peers that stall, peers that ask the devices for something back to back, as fast as
they are answered (BackToBack), beside which a client that needs no device must still be served.

The peers run in a process of their own, so that their sockets never hold up the test's own
clients, on one event loop: a heap of due times for what each connection sends or reads next, and a
selector for connects and replies. A connection the server closes, or that hangs up by itself, is
opened again shortly after: from the same address, or, in a rotation, from the next address of the
pool."""
import heapq
import http.client
import itertools
import json
import os
import multiprocessing
import selectors
import socket
import statistics
import time

from diag_harness import WAIT_SECONDS, connection, get, wait_until
from test_diagnostics_actions import ActionsHost
from test_diagnostics_slow_clients import GOOD_PEER, Poller

REOPEN_SECONDS = 0.05   # a closed connection is opened again this soon (a spin would only load the test)
TICK_SECONDS = 0.1      # paced senders and slow readers move this often
POLL_SECONDS = 0.25
ANSWER_SECONDS = 1.0    # what a poll may take to count as answered
KIB = 1024
MIB = 1024 * KIB

GETVERSION = b"GET /?action=getversion HTTP/1.1\r\n\r\n"
# Pipelined, a request that many fit exactly into one of the server's receive blocks (4095 bytes),
# so that the server never holds a part of one between its blocks.
PIPELINED_GETVERSION = b"GET /?action=getversion HTTP/1.1\r\nX-Pad: " + b"p" * 20 + b"\r\n\r\n"
assert 4095 % len(PIPELINED_GETVERSION) == 0


def device_request(action):
    """A keep-alive request of a device action of the Morvo QRK 3 that host_with_devices() lists."""
    return f"GET /?model=morvo%20qrk&canbus=&id=3&action={action} HTTP/1.1\r\nHost: x\r\n\r\n".encode()


def host_with_devices():
    """The product's server with simulated devices (tests/e2e/actions_host.cpp), once its backend lists
    the Morvo QRK 3 that device_request() addresses."""
    host = ActionsHost()

    def listed():
        conn = connection(host.port)
        try:
            devices = json.loads(get(conn, "/?action=getdevices")[1])["DeviceArray"]
            return any(d["Model"].lower() == "morvo qrk" and d["ID"] == 3 for d in devices)
        except OSError:
            return False
        finally:
            conn.close()

    if not wait_until(listed):
        host.kill()
        raise AssertionError("the Morvo QRK 3 was never listed")
    return host


def multipart_head(length, action="getversion"):
    return (f"POST /?action={action} HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"b\"\r\n"
            f"Content-Length: {length}\r\n\r\n").encode()


class Trickle:
    """Sends `start` at once, then a byte every `every` seconds: a header (or a body after a whole
    header) that never ends."""

    def __init__(self, start, every=0.5):
        self.start, self.every = start, every

    def opened(self, conn):
        conn.outbox += self.start
        return self.every

    def due(self, conn):
        conn.outbox += b"x"
        return self.every


class PacedBodies:
    """Sends multipart bodies of `length` bytes at `rate` bytes a second, one after another on one
    connection: just above the pace the server asks of a body."""

    def __init__(self, length, rate, action="getversion"):
        self.length, self.rate, self.action = length, rate, action

    def opened(self, conn):
        conn.outbox += multipart_head(self.length, self.action)
        conn.left = self.length
        conn.last = time.monotonic()
        return TICK_SECONDS

    def due(self, conn):
        now = time.monotonic()
        if conn.left == 0:
            if conn.replies > conn.seen:  # answered: the next body
                conn.seen = conn.replies
                return self.opened(conn)
            return TICK_SECONDS
        take = min(conn.left, int(self.rate * (now - conn.last)))
        if take > 0:
            conn.outbox += b"d" * take
            conn.left -= take
            conn.last = now
        return TICK_SECONDS


class SlowReader:
    """A small receive buffer, requests pipelined without pause, and `rate` bytes of replies read
    once a second."""
    RECEIVE_BUFFER = 4 * KIB

    def __init__(self, rate=4 * KIB, request=PIPELINED_GETVERSION):
        self.rate, self.request = rate, request

    def opened(self, conn):
        conn.last = time.monotonic()
        return self.due(conn)

    def due(self, conn):
        if len(conn.outbox) < 64 * KIB:
            conn.outbox += self.request * 1024
        if time.monotonic() - conn.last >= 1.0:
            conn.read_allowance += self.rate
            conn.last = time.monotonic()
        return TICK_SECONDS


class Pipeliner:
    """Requests pipelined without pause and every reply read as it comes: whenever a newcomer needs a
    slot, its connection's handler is at work."""

    def opened(self, conn):
        return self.due(conn)

    def due(self, conn):
        if len(conn.outbox) < 64 * KIB:
            conn.outbox += PIPELINED_GETVERSION * 1024
        return TICK_SECONDS


class BackToBack:
    """`request` at once, and again as soon as its reply is in, on one keep-alive connection: a peer
    that keeps the devices busy, waiting for each answer but never between them."""

    def __init__(self, request):
        self.request = request

    def opened(self, conn):
        conn.outbox += self.request
        return 3600.0

    def answered(self, conn):
        conn.outbox += self.request

    def due(self, conn):
        return 3600.0


class HangUp:
    """Sends `start` at once and hangs up `after` seconds later, to come back `reopen` seconds after
    that: a connection that never stays long enough to look slow."""

    def __init__(self, start, after, reopen=REOPEN_SECONDS):
        self.start, self.after, self.reopen = start, after, reopen

    def opened(self, conn):
        conn.outbox += self.start
        return self.after

    def due(self, conn):
        return None  # hang up


class Silent:
    """Connects and sends nothing."""

    def opened(self, conn):
        return 3600.0

    def due(self, conn):
        return 3600.0


class IdleKeepAlive:
    """One request at once, then an idle connection kept open."""

    def opened(self, conn):
        conn.outbox += GETVERSION
        return 3600.0

    def due(self, conn):
        return 3600.0


class _Conn:
    def __init__(self, source, behaviour):
        self.source, self.behaviour = source, behaviour
        self.slow_reader = isinstance(behaviour, SlowReader)
        self.outbox = b""
        self.connected = False
        self.replies = 0     # complete replies seen, counted by their header block
        self.seen = 0
        self.left = 0
        self.last = 0.0
        self.read_allowance = 0.0
        self.sock = None
        self.registered = True


def _attack(port, sources, per_source, behaviour, seconds, at_once, counts, started):
    """The peers' process. counts: shared integers [connections opened, closed by the server,
    replies with -127, hung up by the peers, bytes sent, replies, replies with -100]."""
    selector = selectors.DefaultSelector()
    behaviours = behaviour if isinstance(behaviour, list) else [behaviour]
    behaviour_of = {source: behaviours[i % len(behaviours)] for i, source in enumerate(sources)}
    rotation = itertools.cycle(sources) if at_once else None
    heap = []   # (when, sequence, connection or source to open)
    sequence = 0
    deadline = time.monotonic() + seconds

    def schedule(when, item):
        nonlocal sequence
        sequence += 1
        heapq.heappush(heap, (when, sequence, item))

    def open_from(source):
        conn = _Conn(source, behaviour_of[source])
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if conn.slow_reader:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SlowReader.RECEIVE_BUFFER)
        sock.bind((source, 0))
        sock.setblocking(False)
        sock.connect_ex(("127.0.0.1", port))
        conn.sock = sock
        selector.register(sock, selectors.EVENT_WRITE, conn)
        counts[0] += 1

    def close(conn, hung_up=False):
        if conn.sock is None:
            return
        if conn.registered:
            selector.unregister(conn.sock)
        conn.sock.close()
        conn.sock = None
        counts[3 if hung_up else 1] += 1
        reopen = getattr(conn.behaviour, "reopen", REOPEN_SECONDS)
        schedule(time.monotonic() + reopen, next(rotation) if rotation else conn.source)

    def flush(conn):
        try:
            while conn.outbox:
                sent = conn.sock.send(conn.outbox[:256 * KIB])
                conn.outbox = conn.outbox[sent:]
                counts[4] += sent
        except BlockingIOError:
            pass

    def receive(conn, limit):
        data = conn.sock.recv(limit)
        if not data:
            raise ConnectionError
        counts[2] += data.count(b'"Error": -127')
        counts[6] += data.count(b'"Error": -100')
        replies = data.count(b"HTTP/1.1 200 OK")
        conn.replies += replies
        counts[5] += replies
        for _ in range(replies if hasattr(conn.behaviour, "answered") else 0):
            conn.behaviour.answered(conn)
        return len(data)

    for source in (itertools.islice(rotation, at_once) if rotation else sources):
        for _ in range(per_source):
            open_from(source)
    started.set()
    while (now := time.monotonic()) < deadline:
        while heap and heap[0][0] <= now:
            _, _, item = heapq.heappop(heap)
            if isinstance(item, str):
                open_from(item)
                continue
            if item.sock is None:
                continue
            try:
                wait = item.behaviour.due(item)
                if wait is None:
                    close(item, hung_up=True)
                    continue
                if item.slow_reader and item.read_allowance >= 1:
                    got = receive(item, int(item.read_allowance))
                    item.read_allowance -= got
                flush(item)
                schedule(now + wait, item)
            except BlockingIOError:
                schedule(now + wait, item)
            except OSError:
                close(item)
        timeout = max(0.0, min(0.02, heap[0][0] - now)) if heap else 0.02
        for key, _ in selector.select(timeout=timeout):
            conn = key.data
            try:
                if not conn.connected:
                    if conn.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                        raise ConnectionRefusedError
                    conn.connected = True
                    wait = conn.behaviour.opened(conn)
                    flush(conn)
                    if conn.slow_reader:
                        # It reads only on its ticks, where a close shows too.
                        selector.unregister(conn.sock)
                        conn.registered = False
                    else:
                        selector.modify(conn.sock, selectors.EVENT_READ, conn)
                    schedule(time.monotonic() + wait, conn)
                    continue
                receive(conn, 256 * KIB)
                flush(conn)  # what a reply made it ask next
            except BlockingIOError:
                pass
            except OSError:
                close(conn)
    os._exit(0)  # every socket closes with the process


class Attack:
    """The peers in their own process, for `seconds` at most. behaviour: one for every address, or a
    list whose behaviours the addresses take in turn. at_once: None for per_source connections from
    every address at once; else that many addresses at a time, each connection that ends replaced
    by one from the next address of the pool in turn."""

    def __init__(self, port, sources, per_source, behaviour, seconds, at_once=None):
        self.seconds = seconds
        # The peers' process alone writes the counts and is ended by a signal: a lock it could be
        # holding at that moment would stay taken for good, and the next read of a count would hang.
        self.counts = multiprocessing.Array("l", 7, lock=False)
        started = multiprocessing.get_context("fork").Event()
        self.process = multiprocessing.get_context("fork").Process(
            target=_attack, args=(port, sources, per_source, behaviour, seconds, at_once, self.counts, started),
            daemon=True)
        self.process.start()
        started.wait(WAIT_SECONDS)

    def opened(self):
        return self.counts[0]

    def closed(self):
        return self.counts[1]

    def refused_bodies(self):
        return self.counts[2]

    def hung_up(self):
        return self.counts[3]

    def bytes_sent(self):
        return self.counts[4]

    def replies(self):
        return self.counts[5]

    def busy_replies(self):
        return self.counts[6]

    def wait_for_end(self):
        """Returns once the peers' time is up and their process has ended."""
        self.process.join(self.seconds + WAIT_SECONDS)

    def stop(self):
        self.process.terminate()
        self.process.join(WAIT_SECONDS)


def sources(count, first=2):
    """`count` loopback addresses from 127.0.<first / 256>.<first % 256> on, skipping .0 and .255."""
    out = []
    n = first
    while len(out) < count:
        if n % 256 not in (0, 255):
            out.append(f"127.0.{n // 256}.{n % 256}")
        n += 1
    return out


class PollFigure:
    """How many of a polite client's polls were answered within ANSWER_SECONDS."""

    def __init__(self, poller):
        self.polls = poller.polls()
        self.in_time = sum(1 for t, answer in zip(poller.seconds, poller.answers)
                           if t <= ANSWER_SECONDS and '"Error": 0' in answer)
        self.slowest = max(poller.seconds, default=None)
        self.median = statistics.median(poller.seconds) if poller.seconds else None
        self.failures = poller.failures

    def share(self):
        return self.in_time / self.polls if self.polls else 0.0

    def __str__(self):
        median = "-" if self.median is None else f"{self.median:.3f}"
        return (f"{self.in_time} of {self.polls} polls answered within {ANSWER_SECONDS} s "
                f"({100 * self.share():.1f} %, median {median} s, slowest {self.slowest}); "
                f"unanswered: {self.failures[:5]}")


def answered_twice(port, addresses):
    """Each address is answered twice, so that the server has served it before an attack."""
    for address in addresses:
        for _ in range(2):
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=WAIT_SECONDS, source_address=(address, 0))
            conn.request("GET", "/?action=getversion")
            conn.getresponse().read()
            conn.close()


def upload(port, target, content, source):
    """A multipart POST of a file's content: the reply's "GeneralReturn", or None when the server
    ended the connection before replying (the body gave way while it was still being sent)."""
    body = (b"--zb\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n"
            b"Content-Type: application/octet-stream\r\n\r\n" + content + b"\r\n--zb--\r\n")
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=WAIT_SECONDS, source_address=(source, 0))
    try:
        conn.request("POST", target, body=body, headers={"Content-Type": "multipart/form-data; boundary=zb"})
        return json.loads(conn.getresponse().read())["GeneralReturn"]
    except (OSError, http.client.HTTPException):
        return None
    finally:
        conn.close()


def poll_during(port, polls, source=GOOD_PEER, target="/?action=getversion"):
    """Polls `polls` times from `source`, one every POLL_SECONDS, each on a new connection; the figure."""
    poller = Poller(port, interval=POLL_SECONDS, timeout=5, source=source, target=target)
    poller.start()
    try:
        poller.wait_for_polls(polls)
    finally:
        poller.stop.set()
        poller.join(WAIT_SECONDS)
    return PollFigure(poller)

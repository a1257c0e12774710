"""Starts the test hosts and talks to them: their standard output is read line by line on a
thread, and every wait is bounded."""
import http.client
import os
import queue
import re
import socket
import subprocess
import threading
import time

WAIT_SECONDS = 60  # generous: sanitizer builds on a busy machine are slow
SLOTS = 32         # connections the product's server serves at once
LEAVING = 8        # connections on their way out, whose threads have not yet ended
# A task's kernel flags, the seventh field after its name in /proc/<pid>/task/<tid>/stat, and the
# flag set once it has begun to exit.
FLAGS_FIELD = 6
PF_EXITING = 0x4


def wait_until(read, done=bool, timeout=WAIT_SECONDS):
    """The one way these tests wait: reads until done(value) holds and returns that value, or the
    last value read once the timeout (which only ends a failing test) has passed."""
    deadline = time.monotonic() + timeout
    while not done(value := read()) and time.monotonic() < deadline:
        time.sleep(0.01)  # a poll's pause, not a wait for time to pass
    return value


def free_port():
    """A port kept for a host's server for the next minute. A port merely free a moment ago can be
    taken, before the host binds it, as the local port of another test's outgoing connection; if
    that connection is closed from its own side first, its wait state blocks the port for a minute.
    Here a connection to the picked port is closed from the listening side, so the wait state is the
    port's own: the kernel then hands the port to no other bind to port 0 nor to any outgoing
    connection, while the host's server, which binds with address reuse as this listener does,
    takes it at once."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        with socket.create_connection(("127.0.0.1", port)) as client:
            accepted, _ = listener.accept()
            accepted.close()  # the listening side closes first and keeps the wait state
    return port


class Host:
    """A host program whose output lines arrive in a queue."""

    def __init__(self, argv, cwd=None):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                                     cwd=cwd)
        self.lines = queue.Queue()
        self.seen = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout=WAIT_SECONDS):
        line = self.lines.get(timeout=timeout)
        if line is not None:
            self.seen.append(line)
        return line

    def wait_for(self, pattern, timeout=WAIT_SECONDS):
        """The first further line matching the regular expression; fails at end of output, and once
        the timeout has passed with the host's threads' stacks, to show where a hung host stands."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.next_line(max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"no {pattern!r} within {timeout} s; seen: {self.seen}\n"
                                     + self.stacks()) from None
            if line is None:
                raise AssertionError(f"output ended before {pattern!r}; seen: {self.seen}")
            match = re.search(pattern, line)
            if match:
                return match

    def stacks(self):
        """Every thread's stack of the running host, as the debugger prints it (best effort)."""
        if self.proc.poll() is not None:
            return f"host exited with {self.proc.returncode}"
        try:
            dump = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                                  capture_output=True, text=True, timeout=WAIT_SECONDS)
            return dump.stdout + dump.stderr
        except (OSError, subprocess.TimeoutExpired) as failure:
            return f"no stacks: {failure}"

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def thread_count(self):
        """The host's threads, less those already in their exit: a thread the host has joined can
        stay listed a moment longer while the kernel tears it down, and runs nothing of the host's."""
        count = 0
        for task in os.listdir(f"/proc/{self.proc.pid}/task"):
            try:
                with open(f"/proc/{self.proc.pid}/task/{task}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except (FileNotFoundError, ProcessLookupError):
                continue  # gone since it was listed
            if not int(fields[FLAGS_FIELD]) & PF_EXITING:
                count += 1
        return count

    def settled_thread_count(self, quiet_seconds=1.0):
        """The thread count once it has not changed for `quiet_seconds`: a running server starts its
        device backend, whose bus traffic starts the bus's own threads, at its first device poll."""
        deadline = time.monotonic() + WAIT_SECONDS
        count = self.thread_count()
        since = time.monotonic()
        while time.monotonic() - since < quiet_seconds and time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.thread_count()
            if now != count:
                count, since = now, time.monotonic()
        return count

    def rss_bytes(self):
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        raise AssertionError("no VmRSS line")

    def finish(self):
        """Ends the input, waits for a normal exit and returns the remaining output lines."""
        self.proc.stdin.close()
        code = self.proc.wait(timeout=WAIT_SECONDS)
        rest = []
        while (line := self.next_line()) is not None:
            rest.append(line)
        if code != 0:
            raise AssertionError(f"host exited with {code}; output: {self.seen}")
        return rest

    def stop(self, signal_number):
        """Sends the signal, waits for the exit and returns its status."""
        self.proc.send_signal(signal_number)
        return self.proc.wait(timeout=WAIT_SECONDS)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdin, self.proc.stdout):
            if not pipe.closed:
                pipe.close()


class DiagHost(Host):
    """The product with its diagnostics server on a free port."""

    def __init__(self, start_seconds=0):
        self.port = free_port()
        super().__init__([os.environ["DIAG_HOST"], str(self.port), str(start_seconds)])
        self.wait_for(r"^ready$")

    def wait_until_running(self):
        return self.wait_for(r"^\[aldrith-diagnostics\] Server 1\.9\.1 \(Aug 19 2022,15:51:05\) running on port: "
                             + str(self.port) + "$")

    def state(self):
        self.send("state")
        return int(self.wait_for(r"^state (\d+)$").group(1))

    def wait_for_state(self, wanted):
        """The server's state once it is `wanted` (its thread logs a step before storing it)."""
        deadline = time.monotonic() + WAIT_SECONDS
        while (current := self.state()) != wanted and time.monotonic() < deadline:
            time.sleep(0.01)
        return current


class FrontHost(Host):
    """The JSON front end alone, with one device (Morvo QRK, device number 3) in its list."""

    def __init__(self, *options):
        """options: "name=value" texts that shorten the server's limits (see front_host.cpp)."""
        super().__init__([os.environ["FRONT_HOST"], *options])
        self.port = int(self.wait_for(r"^port (\d+)$").group(1))


def connection(port):
    return http.client.HTTPConnection("127.0.0.1", port, timeout=WAIT_SECONDS)


def get(conn, target):
    """Sends a GET on the connection and returns (response, body bytes)."""
    conn.request("GET", target)
    response = conn.getresponse()
    return response, response.read()


class Peaks(threading.Thread):
    """A host's thread count and resident memory at their highest while it runs, sampled every
    `interval` seconds until `stop` is set."""

    def __init__(self, host, interval=0.05):
        super().__init__(daemon=True)
        self.host = host
        self.interval = interval
        self.threads = 0
        self.rss = 0
        self.stop = threading.Event()

    def run(self):
        while not self.stop.wait(self.interval):
            try:
                self.threads = max(self.threads, self.host.thread_count())
                self.rss = max(self.rss, self.host.rss_bytes())
            except (OSError, AssertionError):
                return

"""Starts `quorlex serve` for a test and talks to it: the server on free loopback ports
(port 0, read back from its log), its stderr collected, SIGTERM at the end.

Run with Debian's Python (/usr/bin/python3). The command is $QUORLEX_CLI; the English
thesaurus built from WordNet is $QUORLEX_ENGLISH (a prefix), tests/data the fixtures.
"""
import os
import re
import signal
import socket
import subprocess
import threading
import time

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def cli():
    path = os.environ.get("QUORLEX_CLI")
    if not path:
        raise RuntimeError("QUORLEX_CLI must name the quorlex command")
    return path


def english():
    prefix = os.environ.get("QUORLEX_ENGLISH")
    if not prefix or not os.path.exists(prefix + ".idx"):
        raise RuntimeError("QUORLEX_ENGLISH must name the English thesaurus's prefix")
    return prefix


def fixture(name):
    return os.path.join(DATA, name)


class Server:
    """One running `quorlex serve ARGS`. Listens on port 0 for each protocol given as
    "dict" or "http" in `protocols`; `ports` maps each to the port it got."""

    def __init__(self, args, protocols=("dict",), env=None):
        command = [cli(), "serve"]
        for protocol in protocols:
            command += ["--" + protocol, "127.0.0.1:0"]
        command += list(args)
        self.process = subprocess.Popen(
            command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, env=env)
        self.log = []
        self.ports = {}
        self.terminated = False
        self._lock = threading.Condition()
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()
        with self._lock:
            ready = self._lock.wait_for(
                lambda: len(self.ports) == len(protocols) or self.process.poll() is not None,
                timeout=60)
        if not ready or len(self.ports) != len(protocols):
            self.process.kill()
            self.process.wait()
            raise RuntimeError("the server did not start: " + "".join(self.log))

    def _read_log(self):
        for raw in self.process.stderr:
            line = raw.decode("utf-8", "replace")
            match = re.match(r"quorlex: (dict|http) listening on 127\.0\.0\.1:(\d+)", line)
            with self._lock:
                self.log.append(line)
                if match:
                    self.ports[match.group(1)] = int(match.group(2))
                self._lock.notify_all()

    def wait_for_log(self, pattern, timeout=30):
        """The first log line matching `pattern`, waiting for it to come."""
        with self._lock:
            found = self._lock.wait_for(
                lambda: any(re.search(pattern, line) for line in self.log), timeout=timeout)
            if not found:
                raise AssertionError("no log line matches %r in:\n%s" % (pattern, "".join(self.log)))
            return next(line for line in self.log if re.search(pattern, line))

    def signal(self, number):
        self.terminated = self.terminated or number == signal.SIGTERM
        self.process.send_signal(number)

    def stop(self, timeout=30):
        """SIGTERM, unless it was sent already (a second one stops the server at once),
        then the exit status."""
        if not self.terminated:
            self.signal(signal.SIGTERM)
        status = self.process.wait(timeout=timeout)
        self._reader.join(timeout=10)
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()


class DictClient:
    """A raw DICT connection: lines out, lines and texts in."""

    def __init__(self, port, timeout=20):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.file = self.socket.makefile("rb")
        self.banner = self.line()

    def send(self, data):
        self.socket.sendall(data if isinstance(data, bytes) else data.encode("utf-8"))

    def line(self):
        raw = self.file.readline()
        if not raw:
            return None
        assert raw.endswith(b"\r\n"), "a line without CR LF: %r" % raw
        return raw[:-2].decode("utf-8")

    def text(self):
        """A text up to its "." line, dot-stuffing undone."""
        lines = []
        while True:
            line = self.line()
            assert line is not None, "the text ended without its '.' line"
            if line == ".":
                return lines
            lines.append(line[1:] if line.startswith("..") else line)

    def command(self, line):
        """Sends `line`, then reads the whole answer: a list of (status line, text or
        None), up to the closing status (2xx, 4xx or 5xx)."""
        self.send(line + "\r\n")
        return self.answer()

    def answer(self):
        parts = []
        while True:
            status = self.line()
            assert status is not None, "the connection closed mid-answer"
            code = int(status[:3])
            if code in (110, 111, 112, 113, 114, 151, 152):
                parts.append((status, self.text()))
            elif code == 150:
                parts.append((status, None))
            else:
                parts.append((status, None))
                return parts

    def close(self):
        self.file.close()
        self.socket.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(condition, timeout=20, interval=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(interval)
    return False

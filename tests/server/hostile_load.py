#!/usr/bin/python3
"""A bounded load run and a hostile run against one `quorlex serve` (meant for a build
with AddressSanitizer and UndefinedBehaviorSanitizer), then SIGTERM: the server must
answer the well-behaved clients correctly throughout, exit 0, and its stderr must hold
no sanitizer report (leaks included, which LeakSanitizer checks at exit).

Usage: /usr/bin/python3 tests/server/hostile_load.py QUORLEX ENGLISH_PREFIX
Loopback only; every loop is bounded in count, every socket in time.
"""
import http.client
import os
import random
import resource
import signal
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
os.environ["QUORLEX_CLI"] = sys.argv[1]
from quorlex_server import DictClient, Server, fixture  # noqa: E402

TIMEOUT = 60
CROWD_LIMIT = 1100  # --max-connections of the run: more than a thousand at once
IDLE_TIMEOUT = 10  # seconds
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run_threads(targets):
    def guarded(target):
        def run():
            try:
                target()
            except Exception as error:  # a failure of the run, not of one thread
                failures.append("%s: %r" % (getattr(target, "__name__", "thread"), error))
        return run
    threads = [threading.Thread(target=guarded(t)) for t in targets]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    return s


def drain(s):
    """What the server sends until it closes (a reset ends it too); None when it does
    not close within the socket's timeout."""
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        return None
    except OSError:
        pass
    return data


def read_until(s, marker):
    """What the server sends up to and with `marker`, or until it closes."""
    data = b""
    while marker not in data:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def send_all(s, data, finish=True):
    """Sends what the server takes: it may close early on a request it refuses."""
    try:
        s.sendall(data)
        if finish:
            s.shutdown(socket.SHUT_WR)
    except OSError:
        pass


# ## Load

WORDS = ["happy", "ran", "axes", "dog", "good", "qqqq", "running", "better", "Happy", "café"]


def dict_load(port, rounds):
    client = DictClient(port, timeout=TIMEOUT)
    for i in range(rounds):
        batch = [random.choice(WORDS) for _ in range(8)]
        client.send("".join("DEFINE en %s\r\n" % w for w in batch) + "MATCH en prefix ha\r\n")
        for word in batch:
            answer = client.answer()
            check(answer[-1][0][:3] in ("250", "552"), "DEFINE %s: %r" % (word, answer[-1]))
        check(client.answer()[-1][0].startswith("250"), "MATCH in load")
    client.command("QUIT")
    client.close()


def http_load(port, rounds):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
    for i in range(rounds):
        word = random.choice(WORDS)
        path = random.choice(["/api/v1/lookup?word=", "/api/v1/forms?word=",
                              "/api/v1/synonym?word=", "/api/v1/match?prefix="])
        connection.request("GET", path + word.replace("é", "%C3%A9"))
        response = connection.getresponse()
        response.read()
        check(response.status in (200, 404), "GET %s%s: %d" % (path, word, response.status))
        if i % 50 == 0:
            connection.request("POST", "/api/v1/rewrite?seed=%d&rate=0.5" % i,
                               body=b"The quick brown fox jumps over the lazy dog. " * 20,
                               headers={"Content-Type": "text/plain"})
            response = connection.getresponse()
            response.read()
            check(response.status == 200, "rewrite: %d" % response.status)
    connection.close()


# ## Hostile clients

def dict_hostile(port):
    rng = random.Random(1)
    for i in range(30):  # binary bytes, with and without line ends
        s = connect(port)
        noise = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 3000)))
        send_all(s, noise + b"\r\nQUIT\r\n")
        check(drain(s) is not None, "binary bytes: no end")
        s.close()
    s = connect(port)  # a huge line without end, then a good command
    send_all(s, b"D" * 5000000 + b"\r\nQUIT\r\n")
    check(b"500 line too long" in (drain(s) or b""), "huge DICT line not refused")
    s.close()
    for i in range(20):  # gone mid-answer, some with a reset
        s = connect(port)
        send_all(s, b"MATCH en re .\r\nDEFINE * run\r\n" * 5, finish=False)
        if i % 2:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        s.close()
    for i in range(10):  # a line cut off by the client's end
        s = connect(port)
        send_all(s, b"DEFINE en hap")
        check(drain(s) is not None, "a cut line: no end")
        s.close()
    for pattern in ["(a*)*b", "((((((((((x))))))))))*y", "[[:alpha:]]{1,200}z", "\\1", "("]:
        client = DictClient(port, timeout=TIMEOUT)
        answer = client.command('MATCH en re "%s"' % pattern.replace("\\", "\\\\"))
        check(answer[-1][0][:3] in ("250", "552", "501"), "MATCH re %s: %r" % (pattern, answer))
        client.close()


def http_hostile(port):
    requests = [
        b"GET /api/v1/lookup?word=%zz HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /api/v1/lookup?word=%FF%FE HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /api/v1/lookup?word=" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /healthz HTTP/1.1\r\nHost: x\r\n" + b"X-A: " + b"b" * 100000 + b"\r\n\r\n",
        b"POST /api/v1/rewrite HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
        b"Content-Length: 1000000000\r\n\r\nabc",
        b"POST /api/v1/rewrite HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        b"Transfer-Encoding: chunked\r\n\r\nzz\r\n",
        b"POST /api/v1/rewrite HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        b"Content-Length: 9\r\n\r\n{\"text\":\xff",
        b"\x00\x01\x02\xff\xfe GET / HTTP/9.9\r\n\r\n",
        b"GET / HTTP/1.1\r\n" + b"X: y\r\n" * 5000 + b"\r\n",
        b"GET /api/v1/lookup?word=happy HTTP/1.1\r\nHost: x\r\n\r\n" * 50,
    ]
    for request in requests:
        s = connect(port)
        send_all(s, request)
        answer = drain(s)
        # A server that refuses early may reset the connection before its answer is read.
        check(answer is not None and (answer == b"" or answer.startswith(b"HTTP/1.1 ")) and
              b" 500 " not in (answer or b"")[:20],
              "hostile HTTP %r: %r" % (request[:40], (answer or b"")[:60]))
        s.close()
    for i in range(10):  # gone mid-request or mid-answer
        s = connect(port)
        send_all(s, b"GET /api/v1/match?prefix=a&limit=1000 HTTP/1.1\r\nHost: x\r\n\r\nGET /api",
                 finish=False)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        s.close()
    s = connect(port)  # a slow client: a byte at a time
    for byte in b"GET /api/v1/lookup?word=dog HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n":
        s.sendall(bytes([byte]))
        time.sleep(0.02)
    check(drain(s).startswith(b"HTTP/1.1 200 "), "slow HTTP client not answered")
    s.close()


def silent_clients(ports, count):
    """Connections that say nothing: the idle timeout must close them all."""
    sockets = [connect(ports[i % len(ports)]) for i in range(count)]
    for s in sockets:
        s.settimeout(TIMEOUT)
    closed = sum(1 for s in sockets if drain(s) is not None)  # after the banner, if any
    for s in sockets:
        s.close()
    check(closed == count, "silent clients were not all closed")


def main():
    english = sys.argv[2]
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < CROWD_LIMIT + 200:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, CROWD_LIMIT + 500), hard))
    started = time.monotonic()
    # The idle timeout closes the silent clients; it must also outlast any pause of a busy
    # client here, whose threads and the instrumented server may share two cores: a
    # client starved for longer than it (between two requests of a kept-alive connection,
    # or while it reads a thousand banners before its first command) is closed as idle.
    with Server(["-t", "en=" + english, "-t", "pl=" + fixture("pl_latin2"),
                 "--idle-timeout", str(IDLE_TIMEOUT), "--max-connections", str(CROWD_LIMIT),
                 "--max-body", "65536"],
                protocols=("dict", "http")) as server:
        dict_port, http_port = server.ports["dict"], server.ports["http"]
        run_threads([lambda: dict_load(dict_port, 40) for _ in range(8)]
                    + [lambda: http_load(http_port, 400) for _ in range(8)]
                    + [lambda: dict_hostile(dict_port), lambda: http_hostile(http_port),
                       lambda: silent_clients([dict_port, http_port], 40)])
        # Well over a thousand at once: up to the limit all are served, past it the rest
        # are turned away.
        crowd = [connect(dict_port) for _ in range(CROWD_LIMIT + 50)]
        banners = [read_until(s, b"\r\n")[:4] for s in crowd]
        served = [s for s, banner in zip(crowd, banners) if banner.startswith(b"220")]
        # (A connection of the runs above may not have been closed yet: it takes a place.)
        turned_away = banners.count(b"420 ")
        check(len(served) >= 1000, "only %d served at once" % len(served))
        check(turned_away >= 50 and len(served) + turned_away == len(crowd),
              "%d served, %d turned away of %d" % (len(served), turned_away, len(crowd)))
        for s in served:
            s.sendall(b"DEFINE en happy\r\n")
        for s in served:
            answer = read_until(s, b"\r\n250 ")
            check(answer.startswith(b"150 "), "a crowded connection got no definition: %r" % answer[:40])
        for s in crowd:
            s.close()
        # A client mid-answer when SIGTERM comes.
        busy = connect(dict_port)
        busy.sendall(b"MATCH en re .\r\n" * 20)
        server.signal(signal.SIGTERM)
        drain(busy)
        busy.close()
        status = server.stop(timeout=120)
        log = "".join(server.log)
    check(status == 0, "exit status %d" % status)
    for marker in ["AddressSanitizer", "LeakSanitizer", "ThreadSanitizer", "runtime error",
                   "UndefinedBehavior"]:
        check(marker not in log, "sanitizer report (%s) in the log" % marker)
    print("hostile_load: %d connections logged, %.0f s" % (log.count(" in "), time.monotonic() - started))
    if failures:
        sys.stderr.write(log[-20000:])
        for failure in failures[:50]:
            print("FAILED: " + failure, file=sys.stderr)
        print("hostile_load: 0 passed, %d failed" % len(failures))
        sys.exit(1)
    print("hostile_load: 1 passed, 0 failed")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""`quorlex serve` measured on loopback: DICT DEFINE answers per second and latency at 1,
16 and 256 connections beside dictd (Debian's dictd with dict-wn, the same WordNet words,
the same load client), the server's memory over a million DEFINEs, and HTTP lookups per
second with wrk. Prints Markdown tables for the README.

Usage: /usr/bin/python3 bench/serve_bench.py [BUILD]   (default BUILD: build-bench)
  BUILD is a Release build with -DQUORLEX_BUILD_BENCH=ON (bin/quorlex and
  bench/quorlex_dict_load). Needs: apt-get install dictd dict-wn wrk.
Every run is bounded in requests and in time; everything talks to 127.0.0.1 only.
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CONNECTIONS = [1, 16, 256]
REQUESTS = {1: 50000, 16: 300000, 256: 300000}
SECONDS = 10          # at most, for each run
MILLION = 1000000     # the memory run, in four parts
WN_INDEX = "/usr/share/dictd/wn.index"
WN_DATA = "/usr/share/dictd/wn.dict.dz"


def fail(message):
    sys.exit("serve_bench: " + message)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, what):
    for _ in range(200):
        if process.poll() is not None:
            fail(what + " ended at its start")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    fail(what + " does not listen on %d" % port)


def words_in_both(english_idx, folder, count=2000):
    """Single plain words that are entries of both thesauri, spread over the alphabet."""
    with open(WN_INDEX, encoding="utf-8", errors="replace") as index:
        wn = {line.split("\t", 1)[0].lower() for line in index}
    with open(english_idx, encoding="utf-8") as index:
        lines = index.read().splitlines()[2:]
    ours = [line.split("|", 1)[0] for line in lines]
    both = [w for w in ours if re.fullmatch(r"[a-z]{3,}", w) and w in wn]
    step = max(1, len(both) // count)
    chosen = both[::step][:count]
    path = os.path.join(folder, "words.txt")
    with open(path, "w") as out:
        out.write("\n".join(chosen) + "\n")
    return path, len(chosen)


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def dict_load(load, port, database, words, connections, requests):
    result = subprocess.run([load, "--port", str(port), "--database", database, "--words", words,
                             "--connections", str(connections), "--requests", str(requests),
                             "--seconds", str(SECONDS)], capture_output=True, text=True,
                            timeout=SECONDS * 6)
    if result.returncode != 0:
        fail("the load client failed: " + result.stdout + result.stderr)
    return json.loads(result.stdout)


def wrk(port, connections, words):
    threads = min(connections, 4)
    result = subprocess.run(
        ["wrk", "-t", str(threads), "-c", str(connections), "-d", "5s", "--latency",
         "-s", os.path.join(HERE, "lookup.lua"), "http://127.0.0.1:%d" % port],
        capture_output=True, text=True, timeout=60,
        env=dict(os.environ, QUORLEX_BENCH_WORDS=words))
    out = result.stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", out)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return rate, float(p99.group(1)) * scale, int(non2xx.group(1)) if non2xx else 0


def start_dictd(folder):
    """dictd in the foreground, on its own configuration: no limit on queries per
    connection or definitions, children enough for every connection, a listen queue
    deep enough for 256 connections at once."""
    port = free_port()
    config = os.path.join(folder, "dictd.conf")
    with open(config, "w") as conf:
        conf.write("""global {
  listen_to 127.0.0.1
  port %d
  pid_file "%s/dictd.pid"
  limit_childs 2000
  limit_queries 0
  limit_definitions 0
  delay 600
}
access { allow * }
database wn { data "%s" index "%s" }
""" % (port, folder, WN_DATA, WN_INDEX))
    process = subprocess.Popen(
        ["dictd", "-c", config, "-d", "nodetach", "--depth", "1024",
         "--pid-file", os.path.join(folder, "dictd.pid")],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_port(port, process, "dictd")
    return process, port


def start_quorlex(quorlex, english, folder):
    log = open(os.path.join(folder, "quorlex.log"), "w+")
    dict_port, http_port = free_port(), free_port()
    process = subprocess.Popen(
        [quorlex, "serve", "--dict", "127.0.0.1:%d" % dict_port, "--http",
         "127.0.0.1:%d" % http_port, "-t", "en=" + english, "--max-connections", "4096"],
        stdout=subprocess.DEVNULL, stderr=log)
    wait_for_port(dict_port, process, "quorlex serve")
    wait_for_port(http_port, process, "quorlex serve")
    return process, dict_port, http_port


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    quorlex = os.path.join(build, "bin", "quorlex")
    load = os.path.join(build, "bench", "quorlex_dict_load")
    english = os.path.join(build, "share", "quorlex", "th_en_US_wordnet")
    for path in (quorlex, load, english + ".idx"):
        if not os.path.exists(path):
            fail(path + " is missing: build with -DCMAKE_BUILD_TYPE=Release -DQUORLEX_BUILD_BENCH=ON")
    for tool in ("dictd", "wrk"):
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            fail(tool + " is missing: apt-get install dictd dict-wn wrk")
    if not os.path.exists(WN_INDEX):
        fail(WN_INDEX + " is missing: apt-get install dict-wn")
    os.environ["PATH"] += os.pathsep + "/usr/sbin"

    folder = tempfile.mkdtemp(prefix="quorlex-bench-")
    # dictd drops its privileges before it opens its log and pid files.
    os.chmod(folder, 0o777)
    words, count = words_in_both(english + ".idx", folder)
    ours, dict_port, http_port = start_quorlex(quorlex, english, folder)
    theirs, dictd_port = start_dictd(folder)
    try:
        rows = []
        for connections in CONNECTIONS:
            mine = dict_load(load, dict_port, "en", words, connections, REQUESTS[connections])
            peer = dict_load(load, dictd_port, "wn", words, connections, REQUESTS[connections])
            rows.append((connections, mine, peer))
        memory = [rss_kib(ours.pid)]
        for _ in range(4):
            dict_load(load, dict_port, "en", words, 16, MILLION // 4)
            memory.append(rss_kib(ours.pid))
        http_rows = [(c,) + wrk(http_port, c, words) for c in CONNECTIONS]
    finally:
        ours.send_signal(signal.SIGTERM)
        theirs.terminate()
        status = ours.wait(timeout=60)
        theirs.wait(timeout=60)
        shutil.rmtree(folder, ignore_errors=True)
    if status != 0:
        fail("quorlex serve exited %d" % status)

    print("%d WordNet words known to both servers, DEFINE for one after another, "
          "on %d hardware threads.\n" % (count, os.cpu_count()))
    print("| connections | quorlex answers/s | p50 | p99 | dictd answers/s | p50 | p99 | ratio |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for connections, mine, peer in rows:
        print("| %d | %s | %.2f ms | %.2f ms | %s | %.2f ms | %.2f ms | %.1fx |" % (
            connections, format(int(mine["per_second"]), ","), mine["p50_us"] / 1000,
            mine["p99_us"] / 1000, format(int(peer["per_second"]), ","), peer["p50_us"] / 1000,
            peer["p99_us"] / 1000, mine["per_second"] / peer["per_second"]))
    print("\nquorlex serve's resident memory over a million DEFINEs (16 connections): " +
          " → ".join("%.1f MB" % (kib / 1024) for kib in memory) + "\n")
    print("| connections | HTTP lookups/s (wrk, keep-alive) | p99 | not 2xx |")
    print("|---:|---:|---:|---:|")
    for connections, rate, p99, non2xx in http_rows:
        print("| %d | %s | %.2f ms | %d |" % (connections, format(int(rate), ","), p99, non2xx))


if __name__ == "__main__":
    main()

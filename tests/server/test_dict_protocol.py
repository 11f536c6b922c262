"""The DICT protocol where the `dict` client does not go: every response code, quoting,
pipelining, the line limit, dot-stuffing, the connection limit, the idle timeout, SIGHUP
and SIGTERM."""
import os
import re
import shutil
import signal
import socket
import subprocess

import pytest

from quorlex_server import DictClient, Server, cli, english, fixture, wait_until


def build_thesaurus(folder, name, entries):
    """A UTF-8 thesaurus pair folder/name.idx/.dat from {word: [meaning line, ...]},
    indexed by `quorlex index`; returns its prefix."""
    prefix = os.path.join(folder, name)
    with open(prefix + ".dat", "w", encoding="utf-8") as dat:
        dat.write("UTF-8\n")
        for word, meanings in entries.items():
            dat.write("%s|%d\n" % (word, len(meanings)))
            for meaning in meanings:
                dat.write(meaning + "\n")
    subprocess.run([cli(), "index", prefix + ".dat", "-o", prefix + ".idx"], check=True)
    return prefix


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    folder = tmp_path_factory.mktemp("dict")
    dots = build_thesaurus(str(folder), "dots", {".net": ["(noun)|..dotted|network"]})
    with Server(["-t", "en=" + english(), "-t", "small=" + fixture("en_small"),
                 "-t", "dots=" + dots]) as running:
        yield running
        assert running.stop() == 0


@pytest.fixture
def client(server):
    connection = DictClient(server.ports["dict"])
    yield connection
    connection.close()


def codes(parts):
    return [status[:3] for status, _ in parts]


def test_banner(client):
    assert re.match(r"220 \S+ quorlex \S+ <mime> <\d+\.\d+\.\d+@\S+>$", client.banner)


# A command, the codes of its answer, and a text its first text must hold (or None).
ANSWERS = [
    ("DEFINE small happy", ["150", "151", "250"], "glad"),
    ("define SMALL happy", ["550"], None),  # names are exact; commands are not
    ("DEFINE * happy", ["150", "151", "151", "250"], None),
    ("DEFINE ! happy", ["150", "151", "250"], "felicitous"),
    ("DEFINE en axes", ["150", "151", "151", "250"], "axes: see"),
    ("DEFINE nosuch happy", ["550"], None),
    ("DEFINE small qqqq", ["552"], None),
    ("DEFINE small", ["501"], None),
    ("DEFINE small a b", ["501"], None),
    ("MATCH small prefix ha", ["152", "250"], 'small "happy"'),
    ("MATCH small . hapy", ["152", "250"], 'small "happy"'),
    ("MATCH small re ^(fox|dog)$", ["152", "250"], 'small "dog"'),
    ("MATCH small re (", ["501"], None),
    ("MATCH small re \\\\1", ["501"], None),
    # Repetitions the C library would copy into gigabytes before matching anything.
    ('MATCH small re "' + "(" * 21 + "a" + "+)" * 21 + '"', ["501"], None),
    ('MATCH small re "a{99}{99}{99}"', ["501"], None),
    ('MATCH small re "^d+*o+g$"', ["501"], None),
    ('MATCH small re "^d[aeiou]{1,3}g$"', ["152", "250"], 'small "dog"'),
    ("MATCH small nosuch happy", ["551"], None),
    ("MATCH nosuch prefix ha", ["550"], None),
    ("MATCH small prefix qqq", ["552"], None),
    ("MATCH small prefix", ["501"], None),
    ("SHOW DB", ["110", "250"], 'small "thesaurus en_small"'),
    ("SHOW DATABASES", ["110", "250"], "en "),
    ("SHOW STRAT", ["111", "250"], "lev "),
    ("SHOW STRATEGIES", ["111", "250"], "re "),
    ("SHOW INFO small", ["112", "250"], "Entries: 12"),
    ("SHOW INFO nosuch", ["550"], None),
    ("SHOW SERVER", ["114", "250"], "quorlex"),
    ("SHOW NOTHING", ["501"], None),
    ("HELP", ["113", "250"], "DEFINE"),
    ("STATUS", ["210"], None),
    ("CLIENT a test client", ["250"], None),
    ("OPTION NOTHING", ["501"], None),
    ("AUTH user secret", ["502"], None),
    ("SASLAUTH PLAIN", ["502"], None),
    ("NOSUCH command", ["500"], None),
    ("DEFINE small \"unclosed", ["501"], None),
]


@pytest.mark.parametrize("line,expected,text", ANSWERS, ids=[a[0] for a in ANSWERS])
def test_answers(client, line, expected, text):
    parts = client.command(line)
    assert codes(parts) == expected, parts
    if text is not None:
        first = next(body for _, body in parts if body is not None)
        assert any(text in body_line for body_line in first), first


def test_information_names_no_file(client):
    # "dots" lives in a temporary folder and has no language its name tells, so that
    # its word forms are unavailable for a reason that names its index.
    databases = [line.split()[0] for line in client.command("SHOW DB")[0][1]]
    assert databases == ["en", "small", "dots"]
    for name in databases:
        [(status, text), end] = client.command("SHOW INFO " + name)
        assert status.startswith("112 ") and end[0] == "250 ok"
        assert text[0].startswith(name + ": "), text
        assert any(line.startswith("Entries: ") for line in text), text
        assert any(line.startswith("Character set of the files: ") for line in text), text
        assert not any("/" in line for line in text), text
    [(status, text), _] = client.command("SHOW SERVER")
    assert status.startswith("114 ") and not any("/" in line for line in text), text


def test_quoting(client):
    for spelling in ['"ice cream"', "'ice cream'", "ice\\ cream", "ice' 'cream"]:
        parts = client.command("DEFINE en " + spelling)
        assert codes(parts)[:2] == ["150", "151"], (spelling, parts)
        assert parts[1][0].startswith('151 "ice cream" en ')
        assert parts[1][1][0] == "ice cream"


def test_words_with_quotes_are_quoted_in_answers(client):
    parts = client.command("MATCH en exact \"o'brien\"")
    assert codes(parts) == ["152", "250"]
    assert parts[0][1] == ['en "o\'brien"']


def test_dot_stuffing(client):
    client.send("DEFINE dots .net\r\n")
    lines = []
    while True:
        raw = client.file.readline()
        lines.append(raw)
        if raw.startswith(b"250"):
            break
    # On the wire every line starting with "." has it doubled; undone, the text is right.
    assert b"...net\r\n" not in lines
    assert b"..net\r\n" in lines
    assert b"  (noun) ..dotted, network\r\n" in lines


def test_mime(client):
    assert codes(client.command("OPTION MIME")) == ["250"]
    parts = client.command("DEFINE small fox")
    assert codes(parts) == ["150", "151", "250"]
    text = parts[1][1]
    assert text[0].lower().startswith("content-type: text/plain; charset=utf-8")
    assert "" in text and "fox" in text


def test_pipelining(client):
    words = ["happy", "dog", "qqqq", "fox", "big"] * 20
    client.send("".join("DEFINE small %s\r\n" % word for word in words) + "STATUS\r\n")
    for word in words:
        parts = client.answer()
        if word == "qqqq":
            assert codes(parts) == ["552"]
        else:
            assert parts[1][0].startswith('151 "%s" small' % word), parts
    assert codes(client.answer()) == ["210"]


def test_line_limit(client):
    longest = "CLIENT " + "x" * (1024 - 2 - len("CLIENT "))
    assert codes(client.command(longest)) == ["250"]
    assert codes(client.command(longest + "x")) == ["500"]
    # A line without end is refused once, dropped as it comes, and the connection lives.
    client.send("DEFINE small " + "y" * 100000)
    assert client.line().startswith("500 line too long")
    client.send("z" * 100000 + "\r\n")
    assert codes(client.command("DEFINE small dog")) == ["150", "151", "250"]


def test_binary_bytes(client):
    client.send(b"\xff\xfe\x00\x01\x80 junk\r\n")
    assert codes(client.answer()) == ["500"]
    client.send(b"DEFINE small caf\xe9\r\n")  # Latin-1, not UTF-8: no such word
    assert codes(client.answer()) == ["552"]
    assert codes(client.command("DEFINE small café")) == ["150", "151", "250"]


def test_quit(client):
    assert codes(client.command("QUIT")) == ["221"]
    assert client.file.readline() == b""


def test_connection_limit():
    with Server(["-t", "small=" + fixture("en_small"), "--max-connections", "2"]) as server:
        first = DictClient(server.ports["dict"])
        second = DictClient(server.ports["dict"])
        third = DictClient(server.ports["dict"])
        assert third.banner.startswith("420 ")
        assert third.file.readline() == b""
        assert codes(second.command("DEFINE small dog"))[0] == "150"
        # A place given back is taken again.
        first.command("QUIT")
        assert wait_until(lambda: DictClient(server.ports["dict"]).banner.startswith("220"))
        for connection in (first, second, third):
            connection.close()
        assert server.stop() == 0


def test_idle_timeout():
    with Server(["-t", "small=" + fixture("en_small"), "--idle-timeout", "1"]) as server:
        silent = DictClient(server.ports["dict"])
        silent.socket.settimeout(30)
        assert silent.file.readline() == b""  # closed by the server, not by us
        server.wait_for_log("idle timeout")
        silent.close()
        assert server.stop() == 0


def test_sighup_reload(tmp_path):
    folder = str(tmp_path)
    prefix = os.path.join(folder, "live")
    for ext in ("idx", "dat"):
        shutil.copy(fixture("en_small." + ext), prefix + "." + ext)
    with Server(["-t", "live=" + prefix]) as server:
        client = DictClient(server.ports["dict"])
        assert codes(client.command("DEFINE live happy"))[0] == "150"
        build_thesaurus(folder, "live", {"sad": ["(adj)|unhappy"]})
        server.signal(signal.SIGHUP)
        server.wait_for_log(r"reload: 1 of 1 databases reopened")
        assert codes(client.command("DEFINE live happy")) == ["552"]
        assert codes(client.command("DEFINE live sad"))[0] == "150"
        # A thesaurus that no longer opens: the old one stays, and the log says why.
        os.remove(prefix + ".dat")
        server.signal(signal.SIGHUP)
        server.wait_for_log(r"reload: live: .*live\.dat.*\(the old one stays\)")
        server.wait_for_log(r"reload: 0 of 1 databases reopened")
        assert codes(client.command("DEFINE live sad"))[0] == "150"
        client.close()
        assert server.stop() == 0


def test_sigterm_mid_answer(tmp_path):
    # One entry with a long definition, served as 20 databases: DEFINE * is about 9 MB,
    # more than the socket buffers on both sides hold (4 MB at most for the sender).
    meanings = ["(noun)|" + "|".join("term%06d" % (m * 100 + k) for k in range(100))
                for m in range(400)]
    prefix = build_thesaurus(str(tmp_path), "huge", {"huge": meanings})
    databases = []
    for i in range(20):
        databases += ["-t", "h%d=%s" % (i, prefix)]
    with Server(databases) as server:
        port = server.ports["dict"]
        idle = DictClient(port)
        busy = socket.socket()
        busy.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        busy.connect(("127.0.0.1", port))
        busy.settimeout(30)
        busy.sendall(b"DEFINE * huge\r\n")
        # The answer has begun once its first bytes follow the banner.
        received = bytearray()
        while received.find(b"\r\n") in (-1, len(received) - 2):
            chunk = busy.recv(4096)
            assert chunk, "the connection closed before the answer began"
            received += chunk
        server.signal(signal.SIGTERM)
        server.wait_for_log("SIGTERM")
        # Told at once, while the other answer is still being written.
        assert idle.line().startswith("421 ")
        while True:
            chunk = busy.recv(65536)
            if not chunk:
                break
            received += chunk
        lines = bytes(received).split(b"\r\n")
        assert lines[0].startswith(b"220 ")
        assert lines[1].startswith(b"150 20 ")
        assert sum(line.startswith(b"151 ") for line in lines) == 20
        assert lines[-2] == b"250 ok" and lines[-1] == b""
        assert server.stop() == 0
        with pytest.raises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=5).recv(1)
        idle.close()
        busy.close()


def test_words_are_logged_only_when_asked():
    for flags, logged in (([], False), (["--log-queries"], True)):
        with Server(["-t", "small=" + fixture("en_small")] + flags,
                    protocols=("dict", "http")) as server:
            client = DictClient(server.ports["dict"])
            client.command("DEFINE small fox")
            client.command("QUIT")
            client.close()
            http_client = socket.create_connection(("127.0.0.1", server.ports["http"]), timeout=20)
            http_client.sendall(b"GET /api/v1/lookup?word=dog HTTP/1.1\r\nHost: x\r\n"
                                b"Connection: close\r\n\r\n")
            while http_client.recv(65536):
                pass
            http_client.close()
            server.wait_for_log(r"http .*: 1 requests in")
            assert server.stop() == 0
            log = "".join(server.log)
            assert ("DEFINE small fox" in log) == logged, log
            assert ("word=dog" in log) == logged, log
            assert "dict 127.0.0.1:" in log  # a line for the connection either way

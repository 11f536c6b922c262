"""The HTTP API of `quorlex serve --http` on a free loopback port: every endpoint, every
error status, each JSON answer checked against the OpenAPI description the server
serves, the page's files as they were embedded."""
import http.client
import json
import os
import socket
import subprocess
import urllib.parse

import jsonschema
import pytest

from quorlex_server import Server, cli, english, fixture

PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "server", "page")


@pytest.fixture(scope="module")
def server():
    with Server(["-t", "en=" + english(), "-t", "small=" + fixture("en_small"),
                 "-t", "pl=" + fixture("pl_latin2"), "--max-body", "4096"],
                protocols=("http",)) as running:
        yield running
        assert running.stop() == 0


@pytest.fixture(scope="module")
def openapi(server):
    status, headers, body = request(server, "GET", "/api/v1/openapi.json")
    assert status == 200 and headers["content-type"] == "application/json"
    return json.loads(body)


def request(server, method, target, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.ports["http"], timeout=30)
    connection.request(method, target, body=body, headers=headers or {})
    response = connection.getresponse()
    data = response.read()
    result = response.status, {k.lower(): v for k, v in response.getheaders()}, data
    connection.close()
    return result


def query(path, **parameters):
    return path + "?" + urllib.parse.urlencode(parameters)


def documented(openapi, path, method, status):
    """The JSON schema the description gives for this answer; fails when it gives none."""
    operation = openapi["paths"][path][method.lower()]
    assert str(status) in operation["responses"], "%s %s %d is not described" % (method, path, status)
    response = operation["responses"][str(status)]
    if "$ref" in response:
        response = openapi["components"]["responses"][response["$ref"].split("/")[-1]]
    return response["content"]["application/json"]["schema"]


def checked(server, openapi, method, path, status, body=None, headers=None, **parameters):
    """Sends the request, checks the status and that the JSON answer is as described;
    returns the parsed answer."""
    got, answer_headers, data = request(server, method, query(path, **parameters) if parameters
                                        else path, body, headers)
    assert got == status, data
    assert answer_headers["content-type"] == "application/json"
    value = json.loads(data.decode("utf-8"))
    schema = dict(documented(openapi, path, method, status))
    schema["components"] = openapi["components"]
    jsonschema.Draft7Validator(schema).validate(value)
    return value


def test_the_description_covers_the_server(openapi):
    assert openapi["openapi"].startswith("3.")
    assert set(openapi["paths"]) == {
        "/api/v1/lookup", "/api/v1/synonym", "/api/v1/rewrite", "/api/v1/forms",
        "/api/v1/match", "/api/v1/databases", "/api/v1/openapi.json", "/healthz"}
    # Every reference leads somewhere.
    def refs(node):
        if isinstance(node, dict):
            for key, value in node.items():
                if key == "$ref":
                    yield value
                else:
                    yield from refs(value)
        elif isinstance(node, list):
            for value in node:
                yield from refs(value)
    for ref in refs(openapi):
        node = openapi
        for part in ref.lstrip("#/").split("/"):
            node = node[part]


def test_lookup(server, openapi):
    happy = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="happy", db="small")
    assert happy["word"] == "happy"
    [entry] = happy["entries"]
    assert entry["found"] == "happy" and entry["how"] == "exact"
    assert entry["meanings"][0]["label"] == "(adj)"
    assert {"text": "cheerful", "kind": "similar term"} in entry["meanings"][1]["synonyms"]
    good = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="good", db="small")
    assert good["entries"][0]["meanings"][0]["synonyms"] == [{"text": "bad", "kind": "antonym"}]


def test_lookup_through_forms(server, openapi):
    ran = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="ran")
    assert [(e["found"], e["how"]) for e in ran["entries"]] == [("run", "forms")]
    first = ran["entries"][0]["meanings"][0]
    assert first["label"] == "(verb)" and first["definition"].startswith("move fast by using one's feet")
    made = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="made")
    assert [(e["found"], e["how"]) for e in made["entries"]] == [("made", "exact"), ("make", "forms")]
    made = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="made", exact="1")
    assert [e["found"] for e in made["entries"]] == ["made"]
    axes = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="axes")
    assert [e["found"] for e in axes["entries"]] == ["ax", "axis"]
    upper = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="Happy", db="small")
    assert upper["entries"][0]["how"] == "lower-case"
    missing = checked(server, openapi, "GET", "/api/v1/lookup", 404, word="ran", exact="1")
    assert missing["entries"] == [] and "error" in missing


def test_lookup_in_a_non_utf8_thesaurus(server, openapi):
    turtle = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="żółw", db="pl")
    assert turtle["entries"][0]["found"] == "żółw"
    assert turtle["entries"][0]["meanings"][0]["synonyms"] == [{"text": "gad", "kind": "generic term"}]
    assert checked(server, openapi, "GET", "/api/v1/match", 200, prefix="ł", db="pl")["matches"] == ["łódź"]


BAD_REQUESTS = [
    ("no word", "/api/v1/lookup", {}),
    ("empty word", "/api/v1/lookup", {"word": ""}),
    ("unknown database", "/api/v1/lookup", {"word": "happy", "db": "nosuch"}),
    ("unknown parameter", "/api/v1/lookup", {"word": "happy", "colour": "red"}),
    ("bad flag", "/api/v1/lookup", {"word": "happy", "exact": "maybe"}),
    ("bad seed", "/api/v1/synonym", {"word": "happy", "seed": "-1"}),
    ("seed too large", "/api/v1/synonym", {"word": "happy", "seed": "18446744073709551616"}),
    ("no word to match", "/api/v1/match", {}),
    ("limit 0", "/api/v1/match", {"prefix": "a", "limit": "0"}),
    ("limit too large", "/api/v1/match", {"prefix": "a", "limit": "1001"}),
    ("unknown strategy", "/api/v1/match", {"prefix": "a", "strategy": "soundex"}),
    ("refused pattern", "/api/v1/match", {"prefix": "(a)\\1", "strategy": "re"}),
    ("no word for forms", "/api/v1/forms", {"db": "en"}),
]


@pytest.mark.parametrize("name,path,parameters", BAD_REQUESTS, ids=[b[0] for b in BAD_REQUESTS])
def test_bad_parameters(server, openapi, name, path, parameters):
    answer = checked(server, openapi, "GET", path, 400, **parameters)
    assert answer["error"]


@pytest.mark.parametrize("target", [
    "/api/v1/lookup?word=%FF",          # not UTF-8
    "/api/v1/lookup?word=caf%E9",       # Latin-1
    "/api/v1/lookup?word=%C0%AF",       # overlong
    "/api/v1/lookup?word=%zz",          # bad percent-encoding
    "/api/v1/lookup?word=happy%",
])
def test_bad_bytes_in_parameters(server, openapi, target):
    status, headers, data = request(server, "GET", target)
    assert status == 400 and headers["content-type"] == "application/json"
    jsonschema.validate(json.loads(data), openapi["components"]["schemas"]["Error"])


def test_synonym(server, openapi):
    lookup = checked(server, openapi, "GET", "/api/v1/lookup", 200, word="happy", db="small")
    choices = {s["text"] for m in lookup["entries"][0]["meanings"] for s in m["synonyms"]}
    drawn = [checked(server, openapi, "GET", "/api/v1/synonym", 200, word="happy", db="small",
                     seed=str(seed))["synonym"] for seed in range(20)]
    assert set(drawn) <= choices | {"happy"}
    again = checked(server, openapi, "GET", "/api/v1/synonym", 200, word="happy", db="small", seed="7")
    assert again["synonym"] == drawn[7]
    checked(server, openapi, "GET", "/api/v1/synonym", 404, word="qqqq", db="small")
    # The options and defaults of `quorlex synonym`: similar terms unless related=0.
    big = {"word": "big", "db": "small", "seed": "1"}
    assert checked(server, openapi, "GET", "/api/v1/synonym", 200, **big)["synonym"] == "large"
    assert checked(server, openapi, "GET", "/api/v1/synonym", 200, related="0", **big)["synonym"] == "big"
    assert checked(server, openapi, "GET", "/api/v1/synonym", 200, sense="first", **big)["synonym"] == "large"
    checked(server, openapi, "GET", "/api/v1/synonym", 400, sense="most", **big)


def test_forms(server, openapi):
    assert checked(server, openapi, "GET", "/api/v1/forms", 200, word="ran")["forms"] == ["run"]
    axes = checked(server, openapi, "GET", "/api/v1/forms", 200, word="axes")["forms"]
    assert "ax" in axes and "axis" in axes
    assert checked(server, openapi, "GET", "/api/v1/forms", 200, word="qqqq")["forms"] == []


def test_match(server, openapi):
    some = checked(server, openapi, "GET", "/api/v1/match", 200, prefix="hap", limit="3")
    assert len(some["matches"]) == 3 and some["more"] is True
    assert all(word.startswith("hap") for word in some["matches"])
    small = checked(server, openapi, "GET", "/api/v1/match", 200, prefix="c", db="small")
    assert small == {"prefix": "c", "strategy": "prefix", "matches": ["café", "cliche"], "more": False}


def test_match_puts_common_words_first(server, openapi):
    # Ranked by the words' tag counts in the English thesaurus's senses file.
    every = checked(server, openapi, "GET", "/api/v1/match", 200, prefix="hap", limit="1000")["matches"]
    assert every[:2] == ["happen", "happy"]
    assert every.index("happy") < every.index("hapax legomenon")
    assert sorted(every) == sorted(set(every)) and all(w.startswith("hap") for w in every)
    # A word not found: what is one edit away, as DICT's lev gives it.
    near = checked(server, openapi, "GET", "/api/v1/match", 200, prefix="naïve", strategy="lev")
    assert near == {"prefix": "naïve", "strategy": "lev", "matches": ["naive", "nave"], "more": False}


def test_databases_and_health(server, openapi):
    listed = checked(server, openapi, "GET", "/api/v1/databases", 200)["databases"]
    assert [d["name"] for d in listed] == ["en", "small", "pl"]
    assert listed[2]["charset"] == "ISO8859-2" and listed[2]["entries"] == 2
    assert checked(server, openapi, "GET", "/healthz", 200)["status"] == "ok"


def rewrite_cli(prefix, text, *options):
    return subprocess.run([cli(), "-t", prefix, "rewrite"] + list(options), input=text.encode(),
                          capture_output=True, check=True).stdout.decode()


def test_rewrite(server, openapi):
    text = "The quick dog was happy.\nA big fox, a good dog.\n"
    small = fixture("en_small")
    status, headers, data = request(server, "POST", "/api/v1/rewrite?db=small&seed=3&rate=0.5",
                                    text.encode(), {"Content-Type": "text/plain; charset=utf-8"})
    assert status == 200 and headers["content-type"].startswith("text/plain")
    assert data.decode() == rewrite_cli(small, text, "--seed", "3", "--rate", "0.5")
    as_json = checked(server, openapi, "POST", "/api/v1/rewrite", 200,
                      json.dumps({"text": text, "seed": 3, "rate": 0.5, "db": "small"}),
                      {"Content-Type": "application/json"})
    assert as_json["text"] == data.decode()
    unchanged = checked(server, openapi, "POST", "/api/v1/rewrite", 200,
                        json.dumps({"text": text, "rate": 0}), {"Content-Type": "application/json"})
    assert unchanged["text"] == text
    # The part of speech and the register, on the English thesaurus, as the command has them.
    prose = "He copies the houses and runs home. The dog is running fast. She is a babe.\n"
    for query, flags in [("pos=0&register=any", ["--pos", "off", "--register", "any"]),
                         ("pos=1&sense=any", ["--pos", "on", "--sense", "any"])]:
        status, _, data = request(server, "POST", "/api/v1/rewrite?db=en&seed=2&" + query,
                                  prose.encode(), {"Content-Type": "text/plain"})
        assert status == 200
        assert data.decode() == rewrite_cli(english(), prose, "--seed", "2", *flags)
    as_json = checked(server, openapi, "POST", "/api/v1/rewrite", 200,
                      json.dumps({"text": prose, "seed": 2, "db": "en", "pos": False,
                                  "register": "any"}),
                      {"Content-Type": "application/json"})
    assert as_json["text"] == rewrite_cli(english(), prose, "--seed", "2", "--pos", "off",
                                          "--register", "any")


REWRITE_ERRORS = [
    ("no content type", 415, b"text", {}),
    ("an image", 415, b"text", {"Content-Type": "image/png"}),
    ("Latin-1 text", 415, b"caf\xe9", {"Content-Type": "text/plain; charset=iso-8859-1"}),
    ("text not UTF-8", 400, b"caf\xe9", {"Content-Type": "text/plain"}),
    ("not JSON", 400, b"{text:", {"Content-Type": "application/json"}),
    ("JSON without text", 400, b'{"seed": 1}', {"Content-Type": "application/json"}),
    ("JSON rate out of range", 400, b'{"text": "a", "rate": 2}', {"Content-Type": "application/json"}),
    ("JSON unknown option", 400, b'{"text": "a", "speed": 2}', {"Content-Type": "application/json"}),
    ("JSON text not a string", 400, b'{"text": 5}', {"Content-Type": "application/json"}),
    ("too large", 413, b"x" * 5000, {"Content-Type": "text/plain"}),
]


@pytest.mark.parametrize("name,status,body,headers", REWRITE_ERRORS, ids=[e[0] for e in REWRITE_ERRORS])
def test_rewrite_errors(server, openapi, name, status, body, headers):
    checked(server, openapi, "POST", "/api/v1/rewrite", status, body, headers)


def test_methods(server):
    status, headers, _ = request(server, "POST", "/api/v1/lookup?word=happy", b"", {"Content-Type": "text/plain"})
    assert status == 405 and headers["allow"] == "GET, HEAD"
    status, headers, _ = request(server, "GET", "/api/v1/rewrite")
    assert status == 405 and headers["allow"] == "POST"
    status, headers, _ = request(server, "DELETE", "/healthz")
    assert status == 405
    get = request(server, "GET", "/api/v1/lookup?word=happy&db=small")
    head = request(server, "HEAD", "/api/v1/lookup?word=happy&db=small")
    assert head[0] == 200 and head[2] == b""
    assert head[1]["content-length"] == str(len(get[2]))


def test_not_found(server):
    status, headers, data = request(server, "GET", "/nothing/here")
    assert status == 404 and json.loads(data)["error"]


def test_limits(server):
    status, _, data = request(server, "GET", "/api/v1/lookup?word=" + "a" * 9000)
    assert status == 414, data
    status, _, data = request(server, "GET", "/healthz", headers={"X-Big": "b" * 20000})
    assert status == 431, data


def raw_exchange(server, data):
    with socket.create_connection(("127.0.0.1", server.ports["http"]), timeout=30) as s:
        s.sendall(data)
        received = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return received
            received += chunk


def test_no_http_at_all(server):
    answer = raw_exchange(server, b"\x00\xff garbage \r\n\r\n")
    assert answer.startswith(b"HTTP/1.1 400 ")


def test_keep_alive(server):
    connection = http.client.HTTPConnection("127.0.0.1", server.ports["http"], timeout=30)
    for word in ["happy", "dog", "fox"] * 5:
        connection.request("GET", query("/api/v1/lookup", word=word, db="small"))
        response = connection.getresponse()
        assert response.status == 200 and json.loads(response.read())["word"] == word
    connection.close()
    # Pipelined on one socket, answered in order.
    answer = raw_exchange(server, b"".join(
        b"GET /api/v1/lookup?db=small&word=%s HTTP/1.1\r\nHost: x\r\n\r\n" % w
        for w in (b"dog", b"fox")) + b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    assert answer.count(b"HTTP/1.1 200 OK") == 3
    assert answer.index(b'"word":"dog"') < answer.index(b'"word":"fox"') < answer.index(b'"status"')


def test_caching(server):
    status, headers, _ = request(server, "GET", "/api/v1/lookup?word=happy&db=small")
    assert "max-age" in headers["cache-control"]
    status, headers, _ = request(server, "GET", "/api/v1/synonym?word=happy&db=small")
    assert headers["cache-control"] == "no-store"
    status, headers, _ = request(server, "GET", "/api/v1/openapi.json")
    etag = headers["etag"]
    status, headers, data = request(server, "GET", "/api/v1/openapi.json", headers={"If-None-Match": etag})
    assert status == 304 and data == b"" and headers["etag"] == etag
    assert "access-control-allow-origin" not in headers


def page_files():
    found = []
    for folder, _, names in os.walk(PAGE):
        for name in names:
            path = os.path.join(folder, name)
            found.append("/" + os.path.relpath(path, PAGE).replace(os.sep, "/"))
    return sorted(found)


def test_page_files(server):
    files = page_files()
    for url in files:
        status, headers, data = request(server, "GET", url)
        assert status == 200, url
        with open(os.path.join(PAGE, url[1:]), "rb") as source:
            assert data == source.read(), url + " is not what was embedded: build again?"
        expected = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                    ".css": "text/css; charset=utf-8", ".svg": "image/svg+xml",
                    ".png": "image/png", ".json": "application/json"}
        extension = os.path.splitext(url)[1]
        if extension in expected:
            assert headers["content-type"] == expected[extension], url
        assert headers["etag"] and headers["cache-control"] == "no-cache"
    status, headers, data = request(server, "GET", "/")
    if "/index.html" in files:
        assert status == 200 and headers["content-type"] == "text/html; charset=utf-8"
    else:
        assert status == 404 and json.loads(data)["error"]


def test_cors():
    with Server(["-t", "small=" + fixture("en_small"), "--cors", "https://example.org"],
                protocols=("http",)) as server:
        status, headers, _ = request(server, "GET", "/api/v1/lookup?word=dog")
        assert headers["access-control-allow-origin"] == "https://example.org"
        status, headers, _ = request(server, "OPTIONS", "/api/v1/rewrite",
                                     headers={"Origin": "https://example.org",
                                              "Access-Control-Request-Method": "POST"})
        assert status == 204
        assert "POST" in headers["access-control-allow-methods"]
        assert server.stop() == 0


def test_connection_limit():
    with Server(["-t", "small=" + fixture("en_small"), "--max-connections", "1"],
                protocols=("http",)) as server:
        holder = socket.create_connection(("127.0.0.1", server.ports["http"]), timeout=30)
        holder.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        assert holder.recv(65536).startswith(b"HTTP/1.1 200 ")
        answer = raw_exchange(server, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        assert answer.startswith(b"HTTP/1.1 503 ")
        assert b"Retry-After: 1" in answer
        holder.close()
        assert server.stop() == 0


def test_both_protocols_in_one_process():
    with Server(["-t", "small=" + fixture("en_small")], protocols=("dict", "http")) as server:
        from quorlex_server import DictClient
        client = DictClient(server.ports["dict"])
        assert client.command("DEFINE small dog")[0][0].startswith("150")
        status, _, _ = request(server, "GET", "/api/v1/lookup?word=dog")
        assert status == 200
        client.close()
        assert server.stop() == 0


# Answers that only some paths give: (path, method, status, query, body, headers).
PARTICULAR_ANSWERS = [
    ("/api/v1/lookup", "GET", 200, "?word=happy&db=small", None, {}),
    ("/api/v1/lookup", "GET", 400, "?word=", None, {}),
    ("/api/v1/lookup", "GET", 404, "?word=qqqq&db=small", None, {}),
    ("/api/v1/synonym", "GET", 200, "?word=happy&db=small&seed=1", None, {}),
    ("/api/v1/synonym", "GET", 400, "?word=happy&seed=-1", None, {}),
    ("/api/v1/synonym", "GET", 404, "?word=qqqq&db=small", None, {}),
    ("/api/v1/forms", "GET", 200, "?word=dogs", None, {}),
    ("/api/v1/forms", "GET", 400, "?db=small", None, {}),
    ("/api/v1/match", "GET", 200, "?prefix=ha", None, {}),
    ("/api/v1/match", "GET", 400, "?prefix=ha&limit=0", None, {}),
    ("/api/v1/databases", "GET", 200, "", None, {}),
    ("/api/v1/openapi.json", "GET", 200, "", None, {}),
    ("/healthz", "GET", 200, "", None, {}),
    ("/api/v1/rewrite", "POST", 200, "?seed=1", b"The dog.", {"Content-Type": "text/plain"}),
    ("/api/v1/rewrite", "POST", 400, "", b'{"seed": 1}', {"Content-Type": "application/json"}),
    ("/api/v1/rewrite", "POST", 415, "", b"text", {"Content-Type": "image/png"}),
]


def test_every_status_is_described_and_every_described_one_given(openapi):
    """Requests that provoke each answer, on servers of this build: each (path, method,
    status) answered is in the description with a body as it says, and each one it
    describes was answered, but 500, which no request should be able to provoke. HEAD,
    OPTIONS and the methods a path does not take follow the rules of its info."""
    paths = openapi["paths"]

    def allowed(path):
        methods = [method.upper() for method in paths[path]]
        return ", ".join(methods + (["HEAD"] if "GET" in methods else []))

    seen = set()

    def record(path, method, status, headers, data):
        """Checks one answer against the description and keeps it."""
        if method.lower() in paths[path]:
            seen.add((path, method.lower(), status))
            if headers.get("content-type") == "application/json":
                schema = dict(documented(openapi, path, method, status))
                schema["components"] = openapi["components"]
                jsonschema.Draft7Validator(schema).validate(json.loads(data))
        elif method == "OPTIONS" and status == 204:
            assert path.startswith("/api/")
            assert headers["access-control-allow-methods"] == allowed(path)
        else:
            assert status == 405, (method, path, status)
            assert headers["allow"] == allowed(path)
            jsonschema.validate(json.loads(data), openapi["components"]["schemas"]["Error"])

    def send(running, path, method, target, body=None, headers=None):
        status, answer_headers, data = request(running, method, target, body, headers)
        record(path, method, status, answer_headers, data)
        if method == "GET" and body is None:
            head = request(running, "HEAD", target, None, headers)
            assert head[0] == status and head[2] == b"", target
        return status, answer_headers

    with Server(["-t", "small=" + fixture("en_small"), "--max-body", "4096",
                 "--cors", "https://example.org"], protocols=("http",)) as running:
        for path, method, status, parameters, body, headers in PARTICULAR_ANSWERS:
            assert send(running, path, method, path + parameters, body, headers)[0] == status
        _, first = send(running, "/api/v1/openapi.json", "GET", "/api/v1/openapi.json")
        assert send(running, "/api/v1/openapi.json", "GET", "/api/v1/openapi.json",
                    headers={"If-None-Match": first["etag"]})[0] == 304
        for path in paths:
            method = next(iter(paths[path])).upper()
            body = b"text" if method == "POST" else None
            plain = {"Content-Type": "text/plain"}
            answers = [
                (400, path + "?word=%zz", body, plain),
                (413, path, b"x" * 5000, plain),
                (414, path + "?word=" + "a" * 9000, body, plain),
                (431, path, body, dict(plain, **{"X-Big": "b" * 20000})),
            ]
            for status, target, answer_body, headers in answers:
                assert send(running, path, method, target, answer_body, headers)[0] == status
            for other in ("PUT", "DELETE", "GET" if method == "POST" else "POST", "OPTIONS"):
                send(running, path, other, path, b"", plain)
        assert running.stop() == 0

    with Server(["-t", "small=" + fixture("en_small"), "--max-connections", "1"],
                protocols=("http",)) as running:
        holder = socket.create_connection(("127.0.0.1", running.ports["http"]), timeout=30)
        holder.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        assert holder.recv(65536).startswith(b"HTTP/1.1 200 ")
        for path in paths:
            method = next(iter(paths[path])).upper()
            answer = raw_exchange(running, b"%s %s HTTP/1.1\r\nHost: x\r\n\r\n"
                                  % (method.encode(), path.encode()))
            head, _, data = answer.partition(b"\r\n\r\n")
            lines = head.decode().split("\r\n")
            headers = {k.lower(): v for k, v in (line.split(": ", 1) for line in lines[1:])}
            record(path, method, int(lines[0].split()[1]), headers, data)
        holder.close()
        assert running.stop() == 0

    described = {(path, method, int(status)) for path, operations in paths.items()
                 for method, operation in operations.items() for status in operation["responses"]}
    assert seen == {answer for answer in described if answer[2] != 500}

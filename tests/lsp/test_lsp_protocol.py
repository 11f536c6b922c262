"""`quorlex lsp` over real pipes: framing, exit codes and the malformed cases that only a
byte stream can show; each feature once end to end, in both encodings."""
import json

import pytest

from quorlex_lsp import Server


@pytest.fixture
def server():
    running = Server()
    yield running
    if running.process.poll() is None:
        running.process.kill()
        running.close()


def open_doc(server, text, uri="file:///t.md"):
    server.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "markdown",
                                                            "version": 1, "text": text}})


def at(line, character, uri="file:///t.md"):
    return {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}


@pytest.mark.parametrize("encodings,expected,character", [
    (["utf-8", "utf-16"], "utf-8", 7),   # "é" is two UTF-8 units
    (["utf-16"], "utf-16", 6),
    ([], "utf-16", 6),
])
def test_each_encoding_end_to_end(server, encodings, expected, character):
    assert server.initialize(encodings)["result"]["capabilities"]["positionEncoding"] == expected
    open_doc(server, "café Ran home")
    hover = server.request("textDocument/hover", at(0, character))["result"]
    assert hover["contents"]["value"].startswith("*Ran: see* **run**")
    actions = server.request("textDocument/codeAction", {
        "textDocument": {"uri": "file:///t.md"}, "range": {"start": at(0, character)["position"],
                                                           "end": at(0, character)["position"]},
        "context": {"diagnostics": []}})["result"]
    assert actions and all(a["title"].startswith("Replace with ") and a["title"][13].isupper()
                           for a in actions)
    edit = actions[0]["edit"]["changes"]["file:///t.md"][0]
    assert edit["range"]["start"]["character"] == character - 1
    items = server.request("textDocument/completion", at(0, character + 2))["result"]["items"]
    assert items and items[0]["filterText"] == "Ran"
    looked = server.request("workspace/executeCommand", {"command": "quorlex.lookup", "arguments": ["ran"]})
    assert looked["result"]["entries"][0]["found"] == "run"


def test_incremental_edits(server):
    server.initialize()
    open_doc(server, "a\r\nb")
    server.notify("textDocument/didChange", {
        "textDocument": {"uri": "file:///t.md", "version": 2},
        "contentChanges": [{"range": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 1}},
                            "text": "x\nso glad"}]})
    hover = server.request("textDocument/hover", at(2, 4))["result"]
    assert hover["range"] == {"start": {"line": 2, "character": 3}, "end": {"line": 2, "character": 7}}


def test_exit_after_shutdown_is_0(server):
    server.initialize()
    assert server.request("shutdown")["result"] is None
    server.notify("exit")
    assert server.process.wait(timeout=10) == 0


def test_exit_without_shutdown_is_1(server):
    server.initialize()
    server.notify("exit")
    assert server.process.wait(timeout=10) == 1


@pytest.mark.parametrize("shutdown,code", [(True, 0), (False, 1)])
def test_end_of_input_ends_the_server(server, shutdown, code):
    server.initialize()
    if shutdown:
        server.request("shutdown")
    assert server.close() == code


@pytest.mark.parametrize("raw,error", [
    (b"Content-Type: text/plain\r\n\r\n", -32700),             # no Content-Length
    (b"Content-Length: x\r\n\r\n", -32700),                     # no number
    (b"Garbage\r\n\r\n", -32700),                               # no header at all
    pytest.param(b"Content-Length: 67108865\r\n\r\n" + b" " * 67108865, -32700,
                 id="over the limit, skipped"),
    (b"Content-Length: 5\r\n\r\n{oops", -32700),               # invalid JSON
    (b"Content-Length: 2\r\n\r\n[]", -32600),                   # no request
    (b'Content-Length: 39\r\n\r\n{"jsonrpc":"2.0","id":1,"method":"x/y"}', -32601),
])
def test_malformed_input_gets_an_error_and_the_server_goes_on(server, raw, error):
    server.initialize()
    server.write(raw)
    assert server.read()["error"]["code"] == error
    # The stream is read again from the next frame.
    assert server.request("shutdown")["result"] is None


def test_a_message_cut_short_at_the_end(server):
    server.initialize()
    server.write(b"Content-Length: 100\r\n\r\n{}")
    server.process.stdin.close()
    assert server.read()["error"]["code"] == -32700
    assert server.process.wait(timeout=10) == 1


def test_nothing_but_messages_on_stdout(server):
    server.initialize()
    open_doc(server, "happy")
    server.request("textDocument/hover", at(0, 0))
    server.request("shutdown")
    server.notify("exit")
    assert server.process.wait(timeout=10) == 0
    assert server.process.stdout.read() == b""


def test_requests_before_initialize_and_unknown_documents(server):
    assert server.request("textDocument/hover", at(0, 0))["error"]["code"] == -32002
    server.initialize()
    assert server.request("textDocument/hover", at(0, 0, "file:///never"))["error"]["code"] == -32602
    open_doc(server, "one line")
    assert server.request("textDocument/hover", at(5, 0))["error"]["code"] == -32602
    assert server.request("textDocument/hover", at(0, 99))["result"] is not None  # the line's end


def test_cancel_of_a_request_read_with_it(server):
    server.initialize()
    open_doc(server, "happy")
    hover = json.dumps({"jsonrpc": "2.0", "id": 50, "method": "textDocument/hover", "params": at(0, 0)}).encode()
    cancel = json.dumps({"jsonrpc": "2.0", "method": "$/cancelRequest", "params": {"id": 50}}).encode()
    server.write(b"".join(b"Content-Length: %d\r\n\r\n" % len(m) + m for m in (hover, cancel)))
    answer = server.read()
    assert answer["id"] == 50 and answer["error"]["code"] == -32800


def test_several_thesauri_chosen_by_name():
    from quorlex_lsp import ENGLISH
    running = Server("-t", "second=" + ENGLISH)
    running.request("initialize", {"capabilities": {}, "initializationOptions": {"thesaurus": "second"}})
    running.notify("workspace/didChangeConfiguration", {"settings": {"quorlex": {"thesaurus": "nope"}}})
    warning = running.read()
    assert warning["method"] == "window/showMessage" and "nope" in warning["params"]["message"]
    assert running.close() == 1


@pytest.mark.parametrize("args", [["-t", "=x"], ["-t", "a=x", "-t", "a=y"], ["--bogus"]])
def test_usage_errors(args):
    from quorlex_lsp import CLI
    import subprocess
    done = subprocess.run([CLI, "lsp", *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=10)
    assert done.returncode == 2 and done.stdout == b"" and b"Usage: quorlex lsp" in done.stderr

"""A `quorlex lsp` process on pipes, and its framing, for the protocol tests."""
import json
import os
import subprocess

CLI = os.environ["QUORLEX_CLI"]
ENGLISH = os.environ["QUORLEX_ENGLISH"]


class Server:
    def __init__(self, *args):
        self.process = subprocess.Popen([CLI, "lsp", "-t", ENGLISH, *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.next_id = 0

    def write(self, data: bytes):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def read(self):
        headers = b""
        while not headers.endswith(b"\r\n\r\n"):
            byte = self.process.stdout.read(1)
            assert byte, "the server closed stdout; stderr: %r" % self.process.stderr.read()
            headers += byte
        assert headers.startswith(b"Content-Length: "), headers
        length = int(headers.split(b"\r\n")[0].split(b":")[1])
        return json.loads(self.process.stdout.read(length))

    def request(self, method, params=None):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.read()

    def notify(self, method, params=None):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def initialize(self, encodings=("utf-16",)):
        return self.request("initialize", {"capabilities": {"general": {"positionEncodings": list(encodings)}}})

    def close(self, timeout=10):
        self.process.stdin.close()
        code = self.process.wait(timeout=timeout)
        self.process.stdout.close()
        self.process.stderr.close()
        return code

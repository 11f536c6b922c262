"""What each Dask worker runs for rewrite_folder.py: one file rewritten with its own seed.

Kept apart from the command line so that workers import it by name (the client uploads
it), which lets each worker process keep the thesaurus it opened for every task after.
"""

import hashlib
import os
import threading

import quorlex


_opened = {}  # prefix: the thesaurus, shared by this process's tasks and threads
_opening = threading.Lock()


def open_thesaurus(prefix):
    """The thesaurus at `prefix` (None: the English one that comes with quorlex), opened
    once in each process however many tasks and threads it runs."""
    with _opening:
        if prefix not in _opened:
            _opened[prefix] = quorlex.Thesaurus(prefix)
        return _opened[prefix]


def opened():
    """How many thesauri this process has opened."""
    return len(_opened)


def file_seed(seed, name):
    """A file's own seed, from the run's seed and its name alone, so that a file is
    rewritten alike however the files are split among workers."""
    digest = hashlib.sha256(f"{seed}\0{name}".encode()).digest()
    return int.from_bytes(digest[:8], "little")


def rewrite_file(job):
    """Rewrites job["input"]/NAME into job["output"]/NAME (a temporary file renamed, so
    that a failed task leaves nothing half-written) and returns its manifest row."""
    name = job["name"]
    source = os.path.join(job["input"], name)
    target = os.path.join(job["output"], name)
    seed = file_seed(job["seed"], name)
    th = open_thesaurus(job["thesaurus"])
    with open(source, encoding="utf-8", newline="") as text:
        original = text.read()
    rewritten = th.rewrite(original, seed=seed, **job["options"]).encode()
    os.makedirs(os.path.dirname(target), exist_ok=True)
    partial = f"{target}.part-{os.getpid()}"
    with open(partial, "wb") as out:
        out.write(rewritten)
    os.replace(partial, target)
    return {"file": name, "seed": seed, "bytes_in": len(original.encode()),
            "bytes_out": len(rewritten), "sha256": hashlib.sha256(rewritten).hexdigest()}

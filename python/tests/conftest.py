"""What every test of the Python module shares: the module and the command from one
build tree, and the repository's fixtures.

QUORLEX_BUILD names the CMake build folder (configured with -DQUORLEX_BUILD_PYTHON=ON);
by default it is build/ in the repository. The tests import the module from that tree
and run its `quorlex` command, under one UTF-8 locale so that both lower-case alike.
"""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("QUORLEX_BUILD", REPOSITORY / "build")).resolve()
COMMAND = BUILD / "bin" / "quorlex"
PACKAGE = BUILD / "python"
FIXTURES = REPOSITORY / "tests" / "data"

for needed in (COMMAND, PACKAGE / "quorlex" / "__init__.py"):
    if not needed.exists():
        raise pytest.UsageError(
            f"{needed} is missing: build with cmake -DQUORLEX_BUILD_PYTHON=ON and set "
            "QUORLEX_BUILD to the build folder")

os.environ["LC_ALL"] = "C.UTF-8"
os.environ.pop("QUORLEX_HUNSPELL", None)
os.environ.pop("QUORLEX_THESAURUS", None)
# Child processes (the Dask workers, the command) import the same module.
os.environ["PYTHONPATH"] = os.pathsep.join(
    [str(PACKAGE)] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
sys.path.insert(0, str(PACKAGE))

import quorlex  # noqa: E402

if Path(os.path.abspath(quorlex.__file__)).parent != PACKAGE / "quorlex":
    raise pytest.UsageError(f"imported {quorlex.__file__}, not the build's module")


def run_command(*arguments, text=None):
    """The command's standard output; its exit code must be 0 or 1 (a word not found)."""
    done = subprocess.run([str(COMMAND), *arguments], input=text, capture_output=True,
                          text=True, encoding="utf-8")
    assert done.returncode in (0, 1), done.stderr
    return done.stdout


def command_lookup(words, *options):
    """`quorlex lookup --json OPTIONS WORDS`: one JSON object per word."""
    return json.loads(run_command("lookup", "--json", *options, "--", *words))


def as_json(word, entries):
    """Entries in the shape `quorlex lookup --json` prints for one word."""
    return {"word": word, "entries": [
        {"found": e.found, "how": e.how, "meanings": [
            {"label": m.label, "gloss": m.gloss,
             "synonyms": [{"text": s.text, "kind": s.kind} for s in m.synonyms],
             "definition": m.definition, "examples": m.examples, "usage": m.usage}
            for m in e.meanings]}
        for e in entries]}


@pytest.fixture(scope="session")
def english():
    with quorlex.Thesaurus() as th:
        yield th


@pytest.fixture(scope="session")
def polish():
    with quorlex.Thesaurus(FIXTURES / "pl_latin2") as th:
        yield th

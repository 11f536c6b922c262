"""The real DICT client (Debian's `dict`) against `quorlex serve`."""
import re
import shutil
import subprocess

import pytest

from quorlex_server import Server, english, fixture

DICT = shutil.which("dict")


@pytest.fixture(scope="module")
def server():
    if DICT is None:
        raise RuntimeError("the dict client is needed (Debian: apt-get install dict)")
    with Server(["-t", "en=" + english(), "-t", "small=" + fixture("en_small"),
                 "-t", "pl=" + fixture("pl_latin2"),
                 "--describe", "en=English thesaurus (WordNet 3.0)",
                 "--describe", "pl=Polish fixture (ISO8859-2)"]) as running:
        yield running
        assert running.stop() == 0


def dict_client(server, *args):
    """The client's exit status and output, run on a configuration of its own."""
    result = subprocess.run(
        [DICT, "-h", "127.0.0.1", "-p", str(server.ports["dict"])]
        + list(args), capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


CASES = [
    # name, arguments, exit status, texts the output must hold
    ("every database", ["happy"], 0,
     ["2 definitions found", "From English thesaurus (WordNet 3.0) [en]", "(adj) felicitous",
      "antonym: unhappy", "[small]", "glad"]),
    ("one database", ["-d", "small", "happy"], 0,
     ["1 definition found", "(adj) glad, felicitous", "similar term: cheerful"]),
    ("through a base form", ["-d", "en", "ran"], 0, ["ran: see run"]),
    ("a form that is an entry, then its base", ["-d", "en", "made"], 0,
     ["2 definitions found", "made: see make"]),
    ("usage labels", ["-d", "en", "cop"], 0, ["(noun) [colloquialism] bull, copper"]),
    ("prefix matches", ["-d", "small", "-m", "-s", "prefix", "ha"], 0, ["small:", "happy"]),
    ("lemma matches", ["-d", "en", "-m", "-s", "lemma", "axes"], 0, ["ax", "axis"]),
    ("lev matches", ["-d", "small", "-m", "-s", "lev", "hapy"], 0, ["happy"]),
    ("re matches", ["-d", "small", "-m", "-s", "re", "^[cd]"], 0, ["café", "cliche", "dog"]),
    ("exact matches", ["-d", "small", "-m", "-s", "exact", "Happy"], 0, ["happy"]),
    ("databases", ["-D"], 0, ["small", "pl", "Polish fixture (ISO8859-2)"]),
    ("strategies", ["-S"], 0, ["exact", "prefix", "lemma", "lev", "re"]),
    ("server information", ["-I"], 0, ["quorlex", "Default strategy"]),
    ("database information", ["-i", "pl"], 0, ["ISO8859-2", "Entries: 2"]),
    ("a non-UTF-8 thesaurus in UTF-8", ["-d", "pl", "żółw"], 0, ["żółw", "generic term: gad"]),
    ("its matches in UTF-8", ["-d", "pl", "-m", "-s", "prefix", "ł"], 0, ["łódź"]),
    # The client asks for the default strategy's matches then, and says them on stderr.
    ("no definition, but near words", ["-d", "small", "hapy"], 21, []),
    ("unknown database", ["-d", "nosuch", "happy"], 39, []),
    ("unknown strategy", ["-m", "-s", "nosuch", "happy"], 40, []),
    ("nothing at all", ["-d", "small", "qqqqqqq"], 20, []),
]


@pytest.mark.parametrize("name,args,status,texts", CASES, ids=[c[0] for c in CASES])
def test_dict_client(server, name, args, status, texts):
    code, out, err = dict_client(server, *args)
    if status == 21:
        assert "small:  happy" in err, err
    assert code == status, "exit %d, output:\n%s\n%s" % (code, out, err)
    for text in texts:
        assert text in out, "%r not in:\n%s" % (text, out)


def test_a_form_opens_on_its_part_of_speech_with_definitions(server):
    code, out, err = dict_client(server, "-d", "en", "ran")
    assert code == 0, err
    lines = out.splitlines()
    first = next(i for i, line in enumerate(lines) if line.strip().startswith("("))
    assert lines[first].split()[0] == "(verb)", out
    assert lines[first + 1].strip() == "move fast by using one's feet, with one foot off the ground at any given time", out


@pytest.mark.parametrize("name,heading,entries,charset", [
    ("en", "en: English thesaurus (WordNet 3.0)", r"\d+", "UTF-8"),
    ("small", "small: thesaurus en_small", "12", "UTF-8"),
    ("pl", "pl: Polish fixture (ISO8859-2)", "2", "ISO8859-2"),
])
def test_database_information_says_what_not_where(server, name, heading, entries, charset):
    code, out, err = dict_client(server, "-i", name)
    assert code == 0, err
    lines = [line.strip() for line in out.splitlines()]
    assert heading in lines, out
    assert any(re.fullmatch("Entries: " + entries, line) for line in lines), out
    assert "Character set of the files: %s (sent as UTF-8)" % charset in lines, out
    # Any client may ask: where the server keeps its files is none of its business.
    assert "/" not in out


def test_server_information_names_no_file(server):
    code, out, err = dict_client(server, "-I")
    assert code == 0, err
    assert "quorlex" in out and "/" not in out

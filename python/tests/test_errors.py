"""Each way of failing raises its own exception, names the file, and prints nothing."""

import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import quorlex
from conftest import FIXTURES


@pytest.fixture
def pair(tmp_path):
    """A clean copy of the small English pair, to break one file at a time."""
    for suffix in (".idx", ".dat"):
        shutil.copyfile(FIXTURES / f"en_small{suffix}", tmp_path / f"t{suffix}")
    return tmp_path / "t"


def test_files_that_cannot_be_opened(tmp_path, pair, capfd):
    missing = tmp_path / "missing"
    cases = [  # what, arguments, exception, the file named
        ("no pair", {"prefix": missing}, FileNotFoundError, f"{missing}.idx"),
        ("no data file", {"idx": f"{pair}.idx", "dat": missing}, FileNotFoundError, str(missing)),
        ("a folder", {"idx": tmp_path, "dat": f"{pair}.dat"}, IsADirectoryError, str(tmp_path)),
        ("a stranger's forms file", {"prefix": pair, "forms": missing}, FileNotFoundError, str(missing)),
    ]
    for what, arguments, exception, named in cases:
        with pytest.raises(exception) as raised:
            quorlex.Thesaurus(**arguments)
        assert raised.value.filename == named, what
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("index, data", [
    (b"", None),                                       # an empty index
    (b"\x00\xff\xfe garbage\n", None),                 # no thesaurus at all
    (b"UTF-8\n-3\n", None),                            # a negative entry count
    (b"NO-SUCH-SET\n1\ncat|6\n", None),                # a character set nobody knows
])
def test_files_that_are_no_thesaurus(pair, capfd, index, data):
    pair.with_suffix(".idx").write_bytes(index)
    with pytest.raises(quorlex.FormatError) as raised:
        quorlex.Thesaurus(pair)
    assert raised.value.path.endswith("t.idx") and raised.value.reason
    assert str(raised.value) == f"{raised.value.path}: {raised.value.reason}"
    assert capfd.readouterr() == ("", "")


def test_a_file_that_may_not_be_read(tmp_path):
    # As root every file is readable, so the check runs as nobody.
    folder = tmp_path / "shared"
    folder.mkdir()
    for suffix in (".idx", ".dat"):
        shutil.copyfile(FIXTURES / f"en_small{suffix}", folder / f"t{suffix}")
    (folder / "t.dat").chmod(0)
    for path in (tmp_path, folder, folder / "t.idx"):
        path.chmod(path.stat().st_mode | 0o555)
    script = textwrap.dedent(f"""
        import sys, quorlex
        try:
            quorlex.Thesaurus({str(folder / "t")!r})
        except PermissionError as e:
            sys.exit(0 if e.filename.endswith("t.dat") else 3)
        sys.exit(4)
        """)
    command = [sys.executable, "-c", script]
    if os.geteuid() == 0:
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
    done = subprocess.run(command, capture_output=True, text=True)
    assert (done.returncode, done.stderr) == (0, "")


BAD_ARGUMENTS = [  # what, the call on (english, pair), the exception
    ("prefix and files", lambda th, p: quorlex.Thesaurus(p, idx=f"{p}.idx", dat=f"{p}.dat"), ValueError),
    ("idx alone", lambda th, p: quorlex.Thesaurus(idx=f"{p}.idx"), ValueError),
    ("rate above 1", lambda th, p: th.rewrite("text", rate=1.5), ValueError),
    ("rate NaN", lambda th, p: th.rewrite("text", rate=float("nan")), ValueError),
    ("unknown sense", lambda th, p: th.rewrite("text", sense="most"), ValueError),
    ("negative seed", lambda th, p: th.rewrite("text", seed=-1), ValueError),
    ("seed too large", lambda th, p: th.synonym("happy", seed=2**64), ValueError),
    ("lone surrogate", lambda th, p: th.lookup("\ud800"), ValueError),
    ("a number for a word", lambda th, p: th.lookup(5), TypeError),
    ("one str for many", lambda th, p: th.lookup_many("happy"), TypeError),
    ("None among words", lambda th, p: th.lookup_many(["happy", None]), TypeError),
    ("a number in", lambda th, p: 5 in th, TypeError),
    ("bytes to rewrite", lambda th, p: th.rewrite(b"bytes"), TypeError),
    ("rate as text", lambda th, p: th.rewrite("text", rate="0.5"), TypeError),
    ("stop as a number", lambda th, p: th.rewrite("text", stop=1), TypeError),
    ("seed as a float", lambda th, p: th.synonym("happy", seed=1.5), TypeError),
    ("a number for a prefix", lambda th, p: quorlex.Thesaurus(42), TypeError),
    ("a number for a language", lambda th, p: quorlex.Thesaurus(p, language=5), TypeError),
    ("no stop file", lambda th, p: th.rewrite("text", stop_files=[f"{p}.none"]), FileNotFoundError),
]


@pytest.mark.parametrize("call, exception", [c[1:] for c in BAD_ARGUMENTS],
                         ids=[c[0] for c in BAD_ARGUMENTS])
def test_bad_arguments(english, pair, call, exception):
    with pytest.raises(exception):
        call(english, pair)


def test_a_closed_thesaurus(pair):
    th = quorlex.Thesaurus(pair)
    words = th.words()
    with th:
        assert not th.closed
    assert th.closed and repr(th) == "<quorlex.Thesaurus closed>"
    for call in (lambda: th.lookup("cat"), lambda: len(th), lambda: th.rewrite("cat"),
                 lambda: th.idx, lambda: __import__("pickle").dumps(th)):
        with pytest.raises(ValueError, match="closed"):
            call()
    th.close()
    # An iterator made before the close still holds the engine.
    assert list(words) == list(quorlex.Thesaurus(pair).words())


def test_check_reports_problems_and_unreadable_files(tmp_path, capfd):
    assert quorlex.check(FIXTURES / "en_small.idx", FIXTURES / "en_small.dat") == []
    problems = quorlex.check(FIXTURES / "broken.idx", FIXTURES / "broken.dat")
    assert problems and all(p.startswith(str(FIXTURES / "broken.")) for p in problems)
    with pytest.raises(FileNotFoundError):
        quorlex.check(tmp_path / "x.idx", FIXTURES / "en_small.dat")
    assert capfd.readouterr() == ("", "")

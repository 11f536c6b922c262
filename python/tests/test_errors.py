"""Each way of failing raises its own exception, names the file, and prints nothing."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import threading
from pathlib import Path

import pytest

import quorlex
from conftest import FIXTURES


@pytest.fixture
def pair(tmp_path):
    """A clean copy of the small English pair (named so that it is English), to break
    one file at a time."""
    for suffix in (".idx", ".dat"):
        shutil.copyfile(FIXTURES / f"en_small{suffix}", tmp_path / f"th_en_US_t{suffix}")
    return tmp_path / "th_en_US_t"


@contextlib.contextmanager
def no_wait_on(fifo):
    """Fails the test when its block still runs after a while, taken to wait on `fifo` for
    a writer: it then opens the FIFO's other end until the block ends, so that the test
    ends anyway."""
    done = threading.Event()
    waited = []

    def free():
        if done.wait(20):
            return
        waited.append(fifo)
        while not done.wait(0.01):
            try:
                os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:  # no reader yet
                pass

    freer = threading.Thread(target=free)
    freer.start()
    try:
        yield
    finally:
        done.set()
        freer.join()
    assert not waited, f"waited on {fifo}"


def test_files_that_cannot_be_opened(tmp_path, pair, capfd):
    missing = tmp_path / "missing"
    cases = [  # what, arguments, exception, the file named
        ("no pair", {"prefix": missing}, FileNotFoundError, f"{missing}.idx"),
        ("no data file", {"idx": f"{pair}.idx", "dat": missing}, FileNotFoundError, str(missing)),
        ("a folder", {"idx": tmp_path, "dat": f"{pair}.dat"}, IsADirectoryError, str(tmp_path)),
        ("no forms file", {"prefix": pair, "forms": missing}, FileNotFoundError, str(missing)),
        ("no dictionary", {"prefix": pair, "hunspell": missing}, FileNotFoundError, f"{missing}.aff"),
    ]
    for what, arguments, exception, named in cases:
        with pytest.raises(exception) as raised:
            quorlex.Thesaurus(**arguments)
        assert raised.value.filename == named, what
    assert capfd.readouterr() == ("", "")


def test_files_that_are_no_thesaurus(tmp_path, pair, capfd):
    (tmp_path / "x.forms").write_text("happy\ta\tglad\n")
    (tmp_path / "empty.forms").write_text("")
    (tmp_path / "x.aff").write_text("SET NO-SUCH-SET\n")
    (tmp_path / "x.dic").write_text("1\ncat\n")
    os.mkfifo(tmp_path / "fifo")
    data = pair.with_suffix(".dat").read_text()
    cases = [  # what, the index, arguments, the file named
        ("a negative count", "UTF-8\n-3\n", {}, f"{pair}.idx"),
        ("files swapped", data, {"dat": tmp_path / "swapped.dat"}, f"{pair}.idx"),
        ("the index for data", None, {"dat": f"{pair}.idx"}, f"{pair}.idx"),
        ("text for an index", "Dear reader,\nhere is my letter.\n", {}, f"{pair}.idx"),
        ("an empty index", "", {}, f"{pair}.idx"),
        ("a FIFO for the index", None, {"idx": tmp_path / "fifo", "dat": f"{pair}.dat"}, str(tmp_path / "fifo")),
        ("a device for the index", None, {"idx": "/dev/zero", "dat": f"{pair}.dat"}, "/dev/zero"),
        ("not a forms file", None, {"forms": tmp_path / "x.forms"}, str(tmp_path / "x.forms")),
        ("an empty forms file", None, {"forms": tmp_path / "empty.forms"}, str(tmp_path / "empty.forms")),
        ("a dictionary in no known set", None, {"hunspell": tmp_path / "x"}, str(tmp_path / "x.aff")),
        ("a FIFO for data", None, {"dat": tmp_path / "fifo"}, str(tmp_path / "fifo")),
    ]
    (tmp_path / "swapped.dat").write_text(pair.with_suffix(".idx").read_text())
    clean = pair.with_suffix(".idx").read_text()
    for what, index, arguments, named in cases:
        pair.with_suffix(".idx").write_text(clean if index is None else index)
        if "dat" in arguments:
            arguments = {"idx": f"{pair}.idx", **arguments}
        else:
            arguments = {"prefix": pair, **arguments}
        with no_wait_on(tmp_path / "fifo"), pytest.raises(quorlex.FormatError) as raised:
            quorlex.Thesaurus(**arguments)
        assert raised.value.path == named and raised.value.reason, what
        assert str(raised.value) == f"{named}: {raised.value.reason}"
    assert capfd.readouterr() == ("", "")


def test_what_the_engine_takes_as_it_is(capfd):
    # An unknown character set is no error: the text is read as UTF-8.
    th = quorlex.Thesaurus(FIXTURES / "unknown_charset")
    assert not th.charset_known and quorlex.Thesaurus(FIXTURES / "pl_latin2").charset_known
    assert capfd.readouterr() == ("", "")


def test_a_file_that_may_not_be_read():
    # As root every file is readable, so the check runs as nobody, in a folder of its own
    # with its own copy of the module (the build tree may lie where nobody may look).
    folder = Path(tempfile.mkdtemp())
    try:
        package = folder / "quorlex"
        package.mkdir()
        for file in (quorlex.__file__, quorlex._quorlex.__file__):
            shutil.copyfile(file, package / os.path.basename(file))
        for suffix in (".idx", ".dat"):
            shutil.copyfile(FIXTURES / f"en_small{suffix}", folder / f"t{suffix}")
        for path in [folder, package, *folder.rglob("*")]:
            path.chmod(0o755)
        (folder / "t.dat").chmod(0)
        script = textwrap.dedent(f"""
            import quorlex
            try:
                quorlex.Thesaurus({str(folder / "t")!r})
            except PermissionError as e:
                print(e.filename)
            """)
        command = [sys.executable, "-c", script]
        if os.geteuid() == 0:
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        done = subprocess.run(command, capture_output=True, text=True, cwd=folder,
                              env={**os.environ, "PYTHONPATH": str(folder)})
        assert (done.stdout, done.stderr) == (f"{folder / 't.dat'}\n", "")
    finally:
        shutil.rmtree(folder)


BAD_ARGUMENTS = [  # what, the call on (english, pair), the exception
    ("prefix and files", lambda th, p: quorlex.Thesaurus(p, idx=f"{p}.idx", dat=f"{p}.dat"), ValueError),
    ("idx alone", lambda th, p: quorlex.Thesaurus(idx=f"{p}.idx"), ValueError),
    ("rate above 1", lambda th, p: th.rewrite("text", rate=1.5), ValueError),
    ("rate NaN", lambda th, p: th.rewrite("text", rate=float("nan")), ValueError),
    ("unknown sense", lambda th, p: th.rewrite("text", sense="most"), ValueError),
    ("negative seed", lambda th, p: th.rewrite("text", seed=-1), ValueError),
    ("seed too large", lambda th, p: th.synonym("happy", seed=2**64), ValueError),
    ("lone surrogate", lambda th, p: th.lookup("\ud800"), ValueError),
    ("lone surrogate among words", lambda th, p: th.lookup_many(["a", "\udfff"]), ValueError),
    ("lone surrogate in a text", lambda th, p: th.rewrite("a \ud800 b"), ValueError),
    ("lone surrogate in a line", lambda th, p: list(th.rewrite(["a\n", "\ud800"])), ValueError),
    ("a number for a word", lambda th, p: th.lookup(5), TypeError),
    ("bytes for a word", lambda th, p: th.base_forms(b"happy"), TypeError),
    ("None for a prefix", lambda th, p: th.words(prefix=None), TypeError),
    ("a number among lines", lambda th, p: list(th.rewrite(["a\\n", 5])), TypeError),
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
    os.mkfifo(tmp_path / "fifo")
    with no_wait_on(tmp_path / "fifo"), pytest.raises(quorlex.FormatError):
        quorlex.check(FIXTURES / "en_small.idx", tmp_path / "fifo")
    assert capfd.readouterr() == ("", "")

"""Synonyms from thesaurus files, with word forms: quorlex from Python.

    import quorlex
    th = quorlex.Thesaurus()                  # the English thesaurus that comes with it
    for entry in th.lookup("ran"):            # found under "run", by its word forms, verbs first
        print(entry.found, entry.how)         # run forms
        for m in entry.meanings:
            print(m.label, [(s.text, s.kind) for s in m.synonyms])
    th.synonym("happy", seed=7)               # one random synonym, or the word itself
    th.base_forms("children")                 # ['child']
    th.rewrite("The quick brown fox jumps over the lazy dog.", rate=0.3, seed=1)
    quorlex.check("x.idx", "x.dat")           # the problems of a thesaurus pair

Text in and out is str, whatever the files' character set. The results mirror the
JSON of `quorlex lookup --json` field for field: an Entry per entry found (word asked,
found, how, meanings), a Meaning per meaning (label, gloss, synonyms), a Synonym per
synonym (text, kind).

Errors: FileNotFoundError and PermissionError (with the file's name) when a file cannot
be read, FormatError when a file is not a thesaurus, TypeError and ValueError for bad
arguments. Nothing is written on stderr.

DATA_DIR is the folder of the data that comes with the module: the English thesaurus
(th_en_US_wordnet), its forms and the stop lists.

Threads: one Thesaurus serves any number of threads at once. The engine works without
the GIL; a single lookup is too short for that to pay, so lookup_many and rewrite do a
whole batch with the GIL released once. A Thesaurus pickles by its paths and options and
opens the files again where it is unpickled (multiprocessing, cluster workers).
"""

import codecs
import errno
import os
import random
import stat
import warnings

from . import _quorlex

__all__ = ["DATA_DIR", "Entry", "FormatError", "Meaning", "Synonym", "Thesaurus", "check"]
__version__ = _quorlex.version()

DATA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
_ENGLISH = os.path.join(DATA_DIR, "th_en_US_wordnet")
# The defaults of the engine, which every front end shares: for a word drawn alone, and
# for a rewrite.
_SYNONYM = _quorlex.synonym_defaults()
_REWRITE = _quorlex.rewrite_defaults()
_SEED_LIMIT = 1 << 64


class FormatError(Exception):
    """A file is there but is not a thesaurus (or a Hunspell dictionary is unusable).

    `path` names the file and `reason` says what is wrong with it; str() gives
    "PATH: REASON".
    """

    def __init__(self, path, reason):
        super().__init__(f"{path}: {reason}")
        self.path = path
        self.reason = reason

    def __reduce__(self):
        return type(self), (self.path, self.reason)


def _document(cls, doc, **properties):
    """Documents a class of the shim as this module's: its docstring and each property's."""
    cls.__module__ = __name__
    cls.__doc__ = doc
    for name, property_doc in properties.items():
        vars(cls)[name].__doc__ = property_doc
    return cls


Synonym = _document(
    _quorlex.Synonym, """One synonym of a meaning.

    Synonym(text, kind="synonym") makes one; two are equal when their fields are.
    """,
    text='The term, without the note that marks it ("joyful").',
    kind=""""synonym" for a term without a note, else the note's text without its
    parentheses: "similar term", "related term", "generic term", "antonym", or any other
    note, verbatim.""")

Meaning = _document(
    _quorlex.Meaning, """One meaning of an entry: its label, gloss and synonyms.

    Meaning(label, gloss, synonyms, definition="", examples=[], usage=[]) makes one; two
    are equal when their fields are.
    """,
    label='The part of speech as the data gives it ("(adj)"), or "" when none.',
    gloss="""The meaning line's raw first field, as the engine builds it: the label and the
    first synonym ("(verb) travel rapidly (generic term)").""",
    synonyms="A list of Synonym, in the order of the line.",
    definition="""What the meaning means ("move fast by using one's feet, ..."), from the
    thesaurus's senses file (PREFIX.senses, which the English thesaurus has); "" when there
    is none.""",
    examples="""A list of str, the definition's example sentences ("The children ran to the
    store"); an attribution stays after " - ".""",
    usage="""A list of str, the meaning's usage labels as WordNet names them: "slang",
    "colloquialism", "archaism", "ethnic slur", "trade name", ...""")

Entry = _document(
    _quorlex.Entry, """An entry found for a word.

    Entry(word, found, how, meanings) makes one; two are equal when their fields are.
    """,
    word="The word asked.",
    found='The entry\'s own word ("run" for "ran").',
    how=""""exact" (the word as given), "lower-case" (its lower-case form) or "forms" (a
    base form of the word): how the entry was reached.""",
    meanings="A list of Meaning, in the order of the data file.")


def _path(path, what):
    path = os.fspath(path) if isinstance(path, os.PathLike) else path
    if not isinstance(path, str):
        raise TypeError(f"{what} must be a path (str or os.PathLike), not {type(path).__name__}")
    return os.path.abspath(path)


def _seed(seed):
    if seed is None:
        return random.getrandbits(64)
    if isinstance(seed, bool) or not isinstance(seed, int):
        raise TypeError(f"seed must be an int, not {type(seed).__name__}")
    if not 0 <= seed < _SEED_LIMIT:
        raise ValueError(f"seed must be from 0 to 2**64 - 1, not {seed}")
    return seed


def _flag(value, what):
    if not isinstance(value, bool):
        raise TypeError(f"{what} must be True or False, not {value!r}")
    return value


def _name(value, what):
    # The engine reads the name, and raises ValueError for one it does not know.
    if not isinstance(value, str):
        raise TypeError(f"{what} must be str, not {type(value).__name__}")
    return value


def _replacement(related, generic, sense, single):
    return (_flag(related, "related"), _flag(generic, "generic"), _name(sense, "sense"),
            _flag(single, "single"))


def _readable(path):
    # Opened here so that a missing or forbidden file, or a folder, is the OSError Python
    # itself would raise, before the engine meets it; without blocking, which a FIFO
    # would. Any other file that is not a regular one the engine refuses (FormatError).
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        mode = os.fstat(descriptor).st_mode
    finally:
        os.close(descriptor)
    if stat.S_ISDIR(mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)


class Thesaurus:
    """An open thesaurus pair (PREFIX.idx and PREFIX.dat) and its word forms.

    Thesaurus() opens the English thesaurus that comes with the module (built from
    WordNet 3.0). Thesaurus(prefix) opens PREFIX.idx and PREFIX.dat; idx= and dat= name
    the two files instead. Either may be a str or an os.PathLike.

    forms:    True (the default) to find a word by its base forms too ("ran" under
              "run"), False for exact lookups (as given, then lower-cased), or the path
              of an irregular-forms file (PREFIX.forms, as `quorlex wordnet` writes)
              to use instead of the one found beside the index or in DATA_DIR.
    hunspell: the Hunspell dictionary's prefix (PREFIX.aff, PREFIX.dic); by default
              $QUORLEX_HUNSPELL, else /usr/share/hunspell/LANG for the language.
    language: "en_US", "de_DE", ...; by default taken from the index file's name.

    Raises FileNotFoundError or PermissionError when a file cannot be read, FormatError
    when one is not a thesaurus (or a named Hunspell dictionary cannot be loaded), and
    TypeError or ValueError for bad arguments. A dictionary merely not installed is no
    error: forms_available is then False and forms_note says why.

    One Thesaurus may be used by any number of threads at once. `with Thesaurus(...) as
    th:` closes it at the end of the block; so does close(). It pickles by its paths and
    options, and the other side opens the files again (the English one from its own
    module's data).
    """

    def __init__(self, prefix=None, *, idx=None, dat=None, forms=True, hunspell=None,
                 language=None):
        self._th = None
        if prefix is not None and (idx is not None or dat is not None):
            raise ValueError("give a prefix or idx= and dat=, not both")
        if (idx is None) != (dat is None):
            raise ValueError("idx= and dat= go together")
        if idx is not None:
            idx, dat = _path(idx, "idx"), _path(dat, "dat")
        elif prefix is not None:
            prefix = _path(prefix, "prefix")
        if not isinstance(forms, bool):
            forms = _path(forms, "forms")
        if hunspell is not None:
            hunspell = _path(hunspell, "hunspell")
        if language is not None and not isinstance(language, str):
            raise TypeError(f"language must be str, not {type(language).__name__}")
        # What pickling sends: the English thesaurus as no prefix at all, so that the
        # other side opens its own copy; every other path absolute.
        self._arguments = {"prefix": prefix, "idx": idx, "dat": dat, "forms": forms,
                           "hunspell": hunspell, "language": language}
        if idx is None:
            base = _ENGLISH if prefix is None else prefix
            idx, dat = base + ".idx", base + ".dat"
        for path in (idx, dat) if isinstance(forms, bool) else (idx, dat, forms):
            _readable(path)
        self._th = _quorlex.Thesaurus(
            idx=os.fsencode(idx), dat=os.fsencode(dat), forms=forms is not False,
            irregular=b"" if isinstance(forms, bool) else os.fsencode(forms),
            hunspell=b"" if hunspell is None else os.fsencode(hunspell),
            data_dir=os.fsencode(DATA_DIR), language=language or "")

    # Looking up

    def lookup(self, word, exact=False):
        """The entries for `word` (str): a list of Entry, [] when nothing is found.

        The word as given when it is an entry, else its lower-case form; then, unless
        `exact` or forms are off, one entry for each base form that is an entry
        ("axes" gives "ax" and "axis"; "made" gives "made", then "make"). An entry found
        through a base form lists first the meanings of the word's part of speech as
        that form ("ran": the verb's; "happier": the adjective's and the adverb's).
        """
        return self._engine().lookup(word, not exact)

    def lookup_many(self, words, exact=False):
        """lookup() for each of `words` (an iterable of str), in one call without the GIL:
        a list with one list of Entry per word."""
        if isinstance(words, str):
            raise TypeError("words must be an iterable of str, not one str")
        return self._engine().lookup_many(list(words), not exact)

    def synonym(self, word, seed=None, *, related=_SYNONYM["related"],
                generic=_SYNONYM["generic"], sense=_SYNONYM["sense"], single=_SYNONYM["single"]):
        """One random synonym of `word`, as `quorlex synonym` draws it, in the word's own
        inflection and capitals ("Jumps" may give "Leaps"); `word` itself when it has
        none. Never an antonym.

        seed: an int from 0 to 2**64 - 1 for a repeatable draw; None draws the seed
              from Python's `random` module (so random.seed() makes it repeatable too).
        related: similar and related terms are candidates too (by default, as for the
                 command: an adjective has little else in WordNet).
        generic: generic terms are candidates too.
        sense:   "any" for a meaning drawn at random, "first" for the entry's first
                 meaning only (in WordNet its most frequent sense).
        single:  one-word synonyms only.
        """
        options = _replacement(related, generic, sense, single)
        return _quorlex.random_synonym(self._engine(), word, _seed(seed), *options)

    def base_forms(self, word):
        """The base forms of `word` that are entries, as lookup() would show them: the
        word itself first when it is an entry, then its base forms; [] when none."""
        return self._engine().base_forms(word)

    def __contains__(self, word):
        """True when `word` (str) is an entry exactly as given."""
        return self._engine().contains(word)

    def __len__(self):
        """The number of entries."""
        return self._engine().size()

    def words(self, prefix=""):
        """The entries' words that start with `prefix`, in index order (an iterator)."""
        engine = self._engine()
        first, last = engine.prefix_range(prefix)
        return (engine.word_at(i) for i in range(first, last))

    # Rewriting

    def rewrite(self, text, *, rate=_REWRITE["rate"], seed=None, related=_REWRITE["related"],
                generic=_REWRITE["generic"], sense=_REWRITE["sense"], single=_REWRITE["single"],
                stop=_REWRITE["stop"], stop_files=(), names=_REWRITE["names"], pos=_REWRITE["pos"],
                register=_REWRITE["register"]):
        """`text` with words replaced by synonyms, as `quorlex rewrite` does.

        text: a str gives a str. Any other iterable of str (a file's lines, with their
              line ends) gives an iterator of rewritten lines, streamed through one
              engine: joined, they equal rewrite("".join(text)) with the same seed.
        rate: the chance, 0 to 1, that a word with synonyms is replaced.
        seed: an int for a repeatable rewrite; None draws one from Python's `random`.
        related, generic, sense, single: which synonyms are candidates, as for synonym(),
              but by default synonyms proper only, from the entry's first meaning.
        stop:       leave out the words of the language's stop list ("the", "is", ...).
        stop_files: a path, or a list of paths, of more words never replaced, one a line.
        names:      also replace capitalised words that do not start a sentence.
        pos:        read each word's part of speech from its sentence (English, with
                    Debian's liblingua-en-tagger-perl): a replacement only from the meanings
                    of that part of speech, in the form its tag gives, and a word the tagger
                    is unsure of left as it is. False, another language, or no tagger data
                    (a warning says so): the word's form alone decides.
        register:   "standard" draws from no meaning labelled obscenity, ethnic slur,
                    disparagement, slang or archaism; "any" from every meaning.

        Raises FileNotFoundError or PermissionError for a stop file that cannot be read.
        """
        if isinstance(rate, bool) or not isinstance(rate, (int, float)):
            raise TypeError(f"rate must be a number, not {type(rate).__name__}")
        if not 0.0 <= rate <= 1.0:
            raise ValueError(f"rate must be from 0 to 1, not {rate}")
        if isinstance(stop_files, (str, os.PathLike)):
            stop_files = [stop_files]
        stop_paths = [_path(path, "a stop file") for path in stop_files]
        for path in stop_paths:
            _readable(path)
        stop_paths = [os.fsencode(path) for path in stop_paths]
        rewriter = _quorlex.Rewriter(
            self._engine(), float(rate), _seed(seed), *_replacement(related, generic, sense, single),
            _flag(stop, "stop"), stop_paths, _flag(names, "names"), _flag(pos, "pos"),
            _name(register, "register"))
        if rewriter.note:
            warnings.warn(rewriter.note, RuntimeWarning, stacklevel=2)
        if isinstance(text, str):
            return rewriter.rewrite(text).decode()
        if isinstance(text, (bytes, bytearray)):
            raise TypeError("text must be str or an iterable of str, not bytes")
        return _rewritten_lines(rewriter, iter(text))

    # About the pair

    @property
    def idx(self):
        """The index file's path."""
        return self._engine().idx_path()

    @property
    def dat(self):
        """The data file's path."""
        return self._engine().dat_path()

    @property
    def charset(self):
        """The files' character set, as the index names it ("UTF-8", "ISO8859-2")."""
        return self._engine().charset()

    @property
    def charset_known(self):
        """False when iconv does not know the character set: the text is then taken
        for UTF-8, and what is not UTF-8 comes out as U+FFFD."""
        return self._engine().charset_known()

    @property
    def language(self):
        """The thesaurus's language ("en_US"), or "" when unknown."""
        return self._engine().language()

    @property
    def forms_available(self):
        """True when word forms are in use."""
        return self._engine().forms_available()

    @property
    def forms_note(self):
        """Why word forms are not in use, or "" when they are or were turned off."""
        return self._engine().forms_note()

    @property
    def stop_list(self):
        """The stop list of the language in DATA_DIR, or "" when there is none."""
        return self._engine().stop_list_path()

    # Lifetime

    @property
    def closed(self):
        """True after close()."""
        return self._th is None

    def close(self):
        """Closes the thesaurus; calls already running finish first. Closing twice is
        allowed; any other use afterwards raises ValueError."""
        self._th = None

    def __enter__(self):
        """The thesaurus itself, to be closed when the block ends."""
        self._engine()
        return self

    def __exit__(self, *exception):
        """Closes the thesaurus."""
        self.close()

    def __reduce__(self):
        self._engine()
        return _reopen, (self._arguments,)

    def __repr__(self):
        if self._th is None:
            return "<quorlex.Thesaurus closed>"
        return f"<quorlex.Thesaurus {self.idx!r}, {len(self)} entries>"

    def _engine(self):
        engine = self._th
        if engine is None:
            raise ValueError("the thesaurus is closed")
        return engine


def _reopen(arguments):
    return Thesaurus(**arguments)


_CHUNK = 1 << 16  # bytes of text handed to the engine at a time, about


def _rewritten_lines(rewriter, lines):
    # Lines go to the engine some 64 KiB at a time, so that each call is worth letting go
    # of the GIL for, and memory stays bounded; the output comes back a line at a time.
    decoder = codecs.getincrementaldecoder("utf-8")()
    pending = ""
    chunk, size = [], 0
    for line in lines:
        chunk.append(line)
        size += len(line)
        if size < _CHUNK:
            continue
        pending += decoder.decode(rewriter.write("".join(chunk)))
        chunk, size = [], 0
        *done, pending = pending.split("\n")
        for text in done:
            yield text + "\n"
    if chunk:
        pending += decoder.decode(rewriter.write("".join(chunk)))
    pending += decoder.decode(rewriter.finish(), final=True)
    *done, pending = pending.split("\n")
    for text in done:
        yield text + "\n"
    if pending:
        yield pending


def check(idx, dat):
    """The problems of a thesaurus pair, as `quorlex check` reports them: a list of str,
    each "FILE:LINE: what", index file first; [] for a clean pair.

    Raises FileNotFoundError or PermissionError when a file cannot be read, FormatError
    when one is not a regular file (a FIFO, a device).
    """
    idx, dat = _path(idx, "idx"), _path(dat, "dat")
    _readable(idx)
    _readable(dat)
    problems, _summary = _quorlex.check(os.fsencode(idx), os.fsencode(dat))
    return problems

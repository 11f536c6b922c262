"""Lookups agree with `quorlex lookup --json` field for field, and the index's words
come out as the file holds them."""

import itertools
import pickle

import pytest

import quorlex
from conftest import FIXTURES, as_json, command_lookup

# Inflected, capitalised, multi-word and absent words; the sample of entries is added.
ASKED = ["ran", "axes", "children", "happy", "Happy", "HAPPY", "ice cream", "Ice cream",
         "geese", "went", "better", "jumps", "running", "mice", "qzxvq", "", "a", "I",
         "cafe", "café", "naïve", "don't", "well-being", "self", "u.s."]


def english_sample(th, every=600):
    words = list(itertools.islice(th.words(), 0, None, every))
    return ASKED + words + [w.upper() for w in words[:50]] + [w + "s" for w in words[:50]]


def test_english_lookups_equal_the_commands_json(english):
    words = english_sample(english)
    assert len(words) > 300
    expected = command_lookup(words)
    assert [as_json(w, english.lookup(w)) for w in words] == expected
    # The command's word order and answers hold for the batch as well.
    assert [as_json(w, entries) for w, entries in zip(words, english.lookup_many(words))] == expected
    exact = command_lookup(ASKED, "--exact")
    assert [as_json(w, english.lookup(w, exact=True)) for w in ASKED] == exact
    assert [as_json(w, e) for w, e in zip(ASKED, english.lookup_many(ASKED, exact=True))] == exact


def test_a_latin2_thesaurus_reads_and_answers_in_unicode(polish):
    assert polish.charset == "ISO8859-2"
    assert list(polish.words()) == ["łódź", "żółw"]
    assert list(polish.words(prefix="żó")) == ["żółw"] and list(polish.words(prefix="ż\u00f3x")) == []
    words = ["łódź", "ŁÓDŹ", "żółw", "Żółw", "zolw", "łódźs"]
    assert [as_json(w, polish.lookup(w)) for w in words] == command_lookup(
        words, "-t", str(FIXTURES / "pl_latin2"))
    [entry] = polish.lookup("ŁÓDŹ")
    assert (entry.word, entry.found, entry.how) == ("ŁÓDŹ", "łódź", "lower-case")
    [meaning] = polish.lookup("żółw")[0].meanings
    assert meaning.synonyms == [quorlex.Synonym("gad", "generic term")]


def test_entries_say_how_they_were_found(english):
    cases = [  # word, exact, [(found, how)]
        ("happy", False, [("happy", "exact")]),
        ("Happy", False, [("happy", "lower-case")]),
        ("ran", False, [("run", "forms")]),
        ("ran", True, []),
        ("axes", False, [("ax", "forms"), ("axis", "forms")]),
        ("made", False, [("made", "exact"), ("make", "forms")]),
        ("made", True, [("made", "exact")]),
        ("qzxvq", False, []),
    ]
    for word, exact, found in cases:
        entries = english.lookup(word, exact=exact)
        assert [(e.found, e.how) for e in entries] == found, word
        assert all(e.word == word for e in entries)


def test_a_form_shows_its_part_of_speech_first(english):
    cases = [("ran", "(verb)"), ("happier", "(adj)"), ("running", "(verb)"), ("lighter", "(adj)")]
    for word, label in cases:
        entry = english.lookup(word)[-1]
        assert entry.how == "forms" and entry.meanings[0].label == label, word


def test_base_forms_membership_and_the_index_in_order(english, polish):
    assert english.base_forms("children") == ["child"]
    assert english.base_forms("axes") == ["ax", "axis"]
    assert english.base_forms("qzxvq") == []
    assert "happy" in english and "Happy" not in english and "ran" not in english

    idx_lines = (FIXTURES / "pl_latin2.idx").read_bytes().decode("iso8859-2").splitlines()
    assert len(polish) == int(idx_lines[1]) == 2
    everything = list(english.words())
    assert len(everything) == len(english) > 100_000
    assert everything == sorted(everything, key=lambda w: w.encode())
    hap = list(english.words(prefix="hap"))
    assert hap == [w for w in everything if w.startswith("hap")] and "happy" in hap
    assert list(english.words(prefix="qzxvq")) == []


def test_meanings_say_what_they_mean_the_commonest_first(english):
    [run] = english.lookup("ran")
    first = run.meanings[0]
    assert first.label == "(verb)"
    assert first.definition == "move fast by using one's feet, with one foot off the ground at any given time"
    assert first.examples == ["Don't run--you'll be out of breath", "The children ran to the store"]
    assert first.usage == []
    assert english.lookup("cop")[0].meanings[0].usage == ["colloquialism"]
    made = quorlex.Meaning("(noun)", "(noun) x", [], definition="an x", examples=["one x"], usage=["slang"])
    assert (made.definition, made.examples, made.usage) == ("an x", ["one x"], ["slang"])
    assert made != quorlex.Meaning("(noun)", "(noun) x", [])
    assert pickle.loads(pickle.dumps(made)) == made
    assert "definition='an x'" in repr(made)
    # A thesaurus without a senses file has none.
    assert quorlex.Meaning("(noun)", "(noun) x", []).definition == ""


def test_results_are_values(english):
    [entry] = english.lookup("happy")
    again = pickle.loads(pickle.dumps(entry))
    assert again == entry and again is not entry
    assert entry != english.lookup("glad")[0]
    assert repr(entry).startswith("Entry(word='happy', found='happy', how='exact', meanings=[Meaning(")
    meaning = entry.meanings[0]
    del entry  # a meaning keeps what it refers to alive
    assert meaning.label == "(adj)" and meaning.synonyms
    with pytest.raises(ValueError):
        quorlex.Entry("a", "a", "sideways", [])

"""Rewriting from Python is the command's rewrite: same seed, same options, same text."""

import io
import re

import pytest

import quorlex
from conftest import run_command

PROSE = """\
The quick brown fox jumps over the lazy dog. Children ran happily across the fields,
while the old farmers watched them from their houses and talked about the weather.
She wrote a long letter to her brother, who lived in a small town near the coast;
he answered quickly, saying that the winter had been cold and the harvest poor.
Mr. Brown bought three new books and a heavy wooden table at the market on Friday.
"""


@pytest.mark.parametrize("options, flags", [
    ({"rate": 1.0, "seed": 1}, ["--seed", "1"]),
    ({"rate": 0.3, "seed": 7}, ["--seed", "7", "--rate", "0.3"]),
    ({"seed": 3, "related": True, "generic": True, "sense": "any"},
     ["--seed", "3", "--related", "--generic", "--sense", "any"]),
    ({"seed": 4, "single": True, "names": True, "stop": False},
     ["--seed", "4", "--single", "--names", "--no-stop"]),
    ({"seed": 5, "pos": False}, ["--seed", "5", "--pos", "off"]),
    ({"seed": 6, "pos": True, "register": "any", "sense": "any"},
     ["--seed", "6", "--pos", "on", "--register", "any", "--sense", "any"]),
])
def test_rewrite_equals_the_command(english, options, flags):
    assert english.rewrite(PROSE, **options) == run_command("rewrite", *flags, text=PROSE)


def test_lines_stream_to_the_same_text(english):
    whole = english.rewrite(PROSE, rate=0.5, seed=11)
    assert whole != PROSE
    lines = list(english.rewrite(io.StringIO(PROSE), rate=0.5, seed=11))
    assert "".join(lines) == whole
    assert lines == whole.splitlines(keepends=True)
    # Pieces that cut words and lines anywhere give the same text too.
    pieces = [PROSE[i:i + 7] for i in range(0, len(PROSE), 7)]
    assert "".join(english.rewrite(pieces, rate=0.5, seed=11)) == whole
    assert list(english.rewrite(["no line end"], seed=1)) == [english.rewrite("no line end", seed=1)]
    # Past the pieces the engine is handed at a time (64 KiB), and a line longer than one.
    big = PROSE * 400 + "x" * 70_000 + " happy\n" + PROSE + "no line end"
    lines = list(english.rewrite(io.StringIO(big), rate=0.5, seed=3))
    assert "".join(lines) == english.rewrite(big, rate=0.5, seed=3)
    assert all(line.endswith("\n") for line in lines[:-1]) and not lines[-1].endswith("\n")
    assert list(english.rewrite([], seed=1)) == []


def test_seeds_rates_and_stop_words(english, tmp_path):
    assert english.rewrite(PROSE, rate=0.0, seed=5) == PROSE
    assert english.rewrite(PROSE, seed=5) == english.rewrite(PROSE, seed=5)
    assert english.rewrite(PROSE, seed=5) != english.rewrite(PROSE, seed=6)
    stop = tmp_path / "stop.txt"
    stop.write_text("\n".join(set(re.findall(r"[a-z]+", PROSE.lower()))))
    assert english.rewrite(PROSE, seed=5, stop_files=stop) == PROSE
    assert english.rewrite(PROSE, seed=5, stop_files=[stop, stop]) == PROSE


def test_one_random_synonym(english):
    candidates = {s.text for m in english.lookup("happy")[0].meanings for s in m.synonyms
                  if s.kind != "antonym"}
    drawn = {english.synonym("happy", seed=seed) for seed in range(40)}
    assert drawn <= candidates and len(drawn) > 3
    assert english.synonym("qzxvq", seed=1) == "qzxvq"
    assert english.synonym("Happy", seed=9) == english.synonym("happy", seed=9).capitalize()
    for seed, word in enumerate(["happy", "jumps", "children", "ran", "Quick"]):
        assert english.synonym(word, seed=seed) + "\n" == run_command("synonym", "--seed", str(seed), word)


@pytest.mark.parametrize("options, flags", [
    ({}, []),
    ({"related": False}, ["--no-related"]),
    ({"sense": "first", "generic": True}, ["--sense", "first", "--generic"]),
    ({"single": True, "related": False}, ["--single", "--no-related"]),
])
def test_one_synonym_takes_the_commands_options(english, options, flags):
    words = ["happy", "big", "jumps", "quick", "Brown"]
    for seed in range(5):
        drawn = [english.synonym(word, seed=seed, **options) + "\n" for word in words]
        assert drawn == [run_command("synonym", "--seed", str(seed), *flags, word) for word in words]

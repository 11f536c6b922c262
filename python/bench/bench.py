"""The Python module's speed, by Python's own clock (figures for the README; not a test).

    QUORLEX_BUILD=build /usr/bin/python3 python/bench/bench.py

with a build configured with -DQUORLEX_BUILD_PYTHON=ON -DQUORLEX_BUILD_BENCH=ON and
-DCMAKE_BUILD_TYPE=Release. Prints:
  1. a lookup from Python against the C++ lookup it wraps (quorlex_python_bench_lookup),
     and what reading every field of the result adds, for entries and for other words
     (inflected forms and absent words, which go through the word forms);
  2. 4 threads against 1 on one Thesaurus, with lookup_many (500 words a call) and with
     rewrite, beside the C++ lookup's own figure;
  3. rewrite's throughput from Python against the `quorlex rewrite` command.
The text is WordNet's glosses (real English sentences), the words a sample of the index
with inflected and absent words mixed in.
"""

import os
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("QUORLEX_BUILD", REPOSITORY / "build")).resolve()
sys.path.insert(0, str(BUILD / "python"))
os.environ.setdefault("LC_ALL", "C.UTF-8")
import quorlex  # noqa: E402

WORDNET = Path("/usr/share/wordnet")


def best(function, repeat=5):
    """The fastest of `repeat` runs, in seconds: the run least disturbed by other work."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def sample_words(th, count=20000):
    """Entries of the index, and as many again that are not (inflected forms, which
    take the word-forms path, and absent words)."""
    entries = list(th.words())[:: max(1, len(th) // count)]
    inflected = [w + "s" for w in entries[::2]] + [w + "ed" for w in entries[::4]]
    absent = [f"qzx{i}" for i in range(len(entries) // 4)]
    return [w for w in entries if "\n" not in w], inflected + absent


def glosses(megabytes):
    """WordNet's glosses as prose, about `megabytes` of it."""
    text, size = [], 0
    for part in ("noun", "verb", "adj", "adv"):
        for line in (WORDNET / f"data.{part}").read_text(errors="replace").splitlines():
            if line.startswith("  ") or "|" not in line:
                continue
            gloss = line.split("|", 1)[1].strip()
            gloss = re.sub(r'"[^"]*"', "", gloss).strip(" ;")
            sentence = gloss[:1].upper() + gloss[1:] + ".\n"
            text.append(sentence)
            size += len(sentence)
            if size >= megabytes * 1e6:
                return "".join(text)
    return "".join(text)


def cpp_lookups(th, words, rounds, threads):
    """Lookups a second of the C++ lookup the module wraps."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as listing:
        listing.write("\n".join(words) + "\n")
        listing.flush()
        done = subprocess.run(
            [BUILD / "bin" / "quorlex_python_bench_lookup", th.idx, th.dat, quorlex.DATA_DIR,
             listing.name, str(rounds), str(threads)], check=True, capture_output=True, text=True)
    return float(done.stdout)


def lookup_overhead(th, words, name):
    """Microseconds a lookup takes from C++ and from Python, the best of runs taken in
    turn, so that both see the same load on the machine."""
    lookup = th.lookup

    def from_python():
        for word in words:
            lookup(word)

    def every_field():
        for word in words:
            for entry in lookup(word):
                entry.word, entry.found, entry.how
                for meaning in entry.meanings:
                    meaning.label, meaning.gloss
                    for synonym in meaning.synonyms:
                        synonym.text, synonym.kind

    cpp, python, fields = [], [], []
    for _ in range(7):
        cpp.append(1e6 / cpp_lookups(th, words, 1, 1))
        python.append(best(from_python, 1) / len(words) * 1e6)
        fields.append(best(every_field, 1) / len(words) * 1e6)
    cpp_us, python_us, fields_us = min(cpp), min(python), min(fields)
    print(f"lookup, {len(words)} {name}: C++ {cpp_us:.2f} us, from Python {python_us:.2f} us "
          f"(+{python_us - cpp_us:.2f} us); reading every field of the result "
          f"+{fields_us - python_us:.2f} us more")


def scaling(name, work, calls):
    """Calls of `work` a second with 1 and 4 threads, each thread making `calls` calls
    and dropping each result, as a consumer done with it would."""
    def calling(_):
        for i in range(calls):
            work(i)

    def run(threads):
        with ThreadPoolExecutor(threads) as pool:
            start = time.perf_counter()
            list(pool.map(calling, range(threads)))
            return threads * calls / (time.perf_counter() - start)
    run(1)  # warm the caches
    one = max(run(1) for _ in range(3))
    four = max(run(4) for _ in range(3))
    print(f"{name}: 1 thread {one:.0f} calls/s, 4 threads {four:.0f} calls/s: "
          f"{four / one:.2f} times the work")


def threads(th, entries, others):
    for words, name in ((entries, "entries"), (others, "words that are not entries")):
        one = max(cpp_lookups(th, words, 3, 1) for _ in range(3))
        four = max(cpp_lookups(th, words, 3, 4) for _ in range(3))
        print(f"C++ lookup of {name}, 4 threads on one Thesaurus: {four / one:.2f} times the "
              f"work of 1")
        batches = [words[i:i + 500] for i in range(0, len(words) - 500, 500)]
        scaling(f"lookup_many of {name}, 500 words a call",
                lambda i: th.lookup_many(batches[i % len(batches)]), 40)
    text = glosses(0.02)  # about 20 kB a call
    scaling(f"rewrite, {len(text) // 1000} kB a call", lambda i: th.rewrite(text, rate=0.5, seed=i), 20)


def rewrite_throughput(th):
    text = glosses(8)
    megabytes = len(text.encode()) / 1e6
    with tempfile.TemporaryDirectory() as folder:
        corpus = Path(folder) / "glosses.txt"
        corpus.write_text(text, encoding="utf-8")
        empty = Path(folder) / "empty.txt"
        empty.write_text("")

        def command(path):
            return lambda: subprocess.run(
                [BUILD / "bin" / "quorlex", "rewrite", "--seed", "1", "--rate", "0.5", path],
                check=True, stdout=subprocess.DEVNULL)

        startup = best(command(empty), 3)
        whole = best(command(corpus), 3)
        command_rate = megabytes / (whole - startup)
        as_str = megabytes / best(lambda: th.rewrite(text, rate=0.5, seed=1), 3)

        def lines():
            with open(corpus, encoding="utf-8", newline="") as f:
                for _ in th.rewrite(f, rate=0.5, seed=1):
                    pass
        as_lines = megabytes / best(lines, 3)
    print(f"rewrite of {megabytes:.1f} MB: the command {command_rate:.1f} MB/s (its start "
          f"and load of {startup * 1000:.0f} ms left out), Python str {as_str:.1f} MB/s "
          f"({as_str / command_rate:.0%}), Python lines {as_lines:.1f} MB/s "
          f"({as_lines / command_rate:.0%})")


def main():
    opening = best(lambda: quorlex.Thesaurus().close(), 3)
    with quorlex.Thesaurus() as th:
        print(f"Thesaurus(): {len(th)} entries, opened in {opening * 1000:.0f} ms; "
              f"{os.cpu_count()} cores")
        entries, others = sample_words(th)
        lookup_overhead(th, entries, "entries")
        lookup_overhead(th, others, "words that are not entries")
        threads(th, entries, others)
        rewrite_throughput(th)


if __name__ == "__main__":
    main()

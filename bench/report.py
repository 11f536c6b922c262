#!/usr/bin/env python3
"""Runs the benchmarks and prints each figure beside its floor and its target.

Usage: python3 bench/report.py [BINARY] [--repetitions N] [--json FILE] [--check]
                               [-- BENCHMARK_ARGS...]

BINARY defaults to build-bench/bench/quorlex_bench. Every benchmark runs N times
(default 5) in a random interleaving, and each figure is the median of its runs, so
that a figure and its floor meet the same conditions. --json FILE reads the results of
an earlier run (--benchmark_format=json with repetitions) instead of running. --check
exits 1 when a target is missed. The table is Markdown, ready for the README.
"""

import argparse
import json
import os
import platform
import subprocess
import sys

# The benchmarks' names as the binary reports them.
OPEN = "BM_Open"
OPEN_FLOOR = "BM_OpenFloor"
MEMORY = "BM_OpenMemory/iterations:3"
LOOKUP = "BM_Lookup/real_time/threads:{}"
LOOKUP_FLOOR = "BM_LookupFloor/real_time/threads:{}"
MY_LOOKUP = "BM_MyLookup"
REWRITE = "BM_Rewrite"
REWRITE_POS_OFF = "BM_RewritePosOff"
REWRITE_NOVELS = "BM_RewriteNovels"
REWRITE_NOVELS_POS_OFF = "BM_RewriteNovelsPosOff"
REWRITE_ZIPF = "BM_RewriteZipf"
REWRITE_UNIFORM = "BM_RewriteUniform"
THESAURUS_EXACT = "BM_ThesaurusLookupExact"
THESAURUS_FORMS = "BM_ThesaurusLookupForms"

# The least accepted: ratios to the floor or to one thread, and the rewrite's rate.
TARGETS = {
    "open": 1.5,
    "memory": 1.3,
    "lookup": 1.5,
    "forms": 5.0,
    "rewrite_mb_s": 20.0,
    "two_threads": 1.8,
}


def run(binary, repetitions, extra):
    env = dict(os.environ)
    # The rewrite reads text in the locale's character set; without any locale named,
    # take the UTF-8 one that every glibc has, as a user's terminal would.
    if not any(env.get(name) for name in ("LC_ALL", "LC_CTYPE", "LANG")):
        env["LC_CTYPE"] = "C.UTF-8"
    command = [
        binary,
        "--benchmark_format=json",
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true",
    ] + extra
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, check=True)
    return json.loads(result.stdout)


def medians(results):
    found = {}
    for bench in results["benchmarks"]:
        if bench.get("aggregate_name", "median") != "median":
            continue
        if bench.get("error_occurred"):
            print(f"{bench['run_name']}: {bench.get('error_message')}", file=sys.stderr)
            continue
        found[bench["run_name"]] = bench
    return found


def seconds(bench):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
    return bench["real_time"] * scale


def duration(value):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value / 1e-9:.3g} ns"


def machine():
    model = platform.processor() or "unknown processor"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical CPUs, Linux {platform.release()}"


def verdict(ratio, target, at_most):
    if ratio is None:
        return "not measured"
    met = ratio <= target if at_most else ratio >= target
    return "met" if met else "**missed**"


def table(found, repetitions):
    rows = []
    missed = False

    def add(figure, measured, floor, ratio, target, at_most=True):
        nonlocal missed
        if target is None:
            rows.append((figure, measured, floor, "" if ratio is None else f"{ratio:.2f}x", "", ""))
            return
        shown = verdict(ratio, target, at_most)
        missed = missed or shown != "met"
        sign = "≤" if at_most else "≥"
        ratio_text = "—" if ratio is None else f"{ratio:.2f}x"
        rows.append((figure, measured, floor, ratio_text, f"{sign} {target}x", shown))

    def timing(name):
        return seconds(found[name]) if name in found else None

    def pair(figure, name, floor_name, target):
        value, floor = timing(name), timing(floor_name)
        ratio = value / floor if value is not None and floor else None
        add(figure, duration(value) if value is not None else "—",
            duration(floor) if floor is not None else "—", ratio, target)

    pair("open (construct + destroy)", OPEN, OPEN_FLOOR, TARGETS["open"])

    memory = found.get(MEMORY)
    if memory is not None:
        index_mb = memory["index_bytes"] / 1e6
        add("memory added by opening (resident)", f"{memory['rss_added'] / 1e6:.2f} MB",
            f"index file {index_mb:.2f} MB", memory["rss_ratio"], TARGETS["memory"])
        add("memory added by opening (C heap in use)", f"{memory['heap_added'] / 1e6:.2f} MB",
            f"index file {index_mb:.2f} MB", memory["heap_ratio"], None)
    else:
        add("memory added by opening (resident)", "—", "—", None, TARGETS["memory"])

    pair("Lookup, whole entry", LOOKUP.format(1), LOOKUP_FLOOR.format(1), TARGETS["lookup"])

    if MY_LOOKUP in found:
        add("MyLookup", duration(timing(MY_LOOKUP)), "", None, None)

    pair("Thesaurus::lookup, plural through its base (base: its exact base)", THESAURUS_FORMS,
         THESAURUS_EXACT, TARGETS["forms"])

    for name, figure, target in ((REWRITE, "rewrite (the default, tagger on), English prose: WordNet glosses",
                                  TARGETS["rewrite_mb_s"]),
                                 (REWRITE_POS_OFF, "rewrite `--pos off`, WordNet glosses", None),
                                 (REWRITE_NOVELS, "rewrite (the default, tagger on), English prose: novels and tales",
                                  TARGETS["rewrite_mb_s"]),
                                 (REWRITE_NOVELS_POS_OFF, "rewrite `--pos off`, novels and tales", None),
                                 (REWRITE_ZIPF, "rewrite, index words with Zipf frequencies", None),
                                 (REWRITE_UNIFORM, "rewrite, uniform index words", None)):
        bench = found.get(name)
        rate = bench["bytes_per_second"] / 1e6 if bench is not None else None
        measured = f"{rate:.1f} MB/s" if rate is not None else "—"
        if target is None:
            add(figure, measured, "", None, None)
            continue
        shown = "not measured" if rate is None else "met" if rate >= target else "**missed**"
        missed = missed or shown != "met"
        rows.append((figure, measured, "", "", f"≥ {target:g} MB/s", shown))

    one = found.get(LOOKUP.format(1))
    one_floor = found.get(LOOKUP_FLOOR.format(1))
    for threads in (2, 4):
        many = found.get(LOOKUP.format(threads))
        ratio = many["items_per_second"] / one["items_per_second"] if many and one else None
        target = TARGETS["two_threads"] if threads == 2 else None
        add(f"Lookup throughput, {threads} threads on one object",
            f"{many['items_per_second'] / 1e3:.0f} k/s" if many else "—",
            f"1 thread {one['items_per_second'] / 1e3:.0f} k/s" if one else "—",
            ratio, target, at_most=False)
        many_floor = found.get(LOOKUP_FLOOR.format(threads))
        if many_floor and one_floor:
            add(f"lookup floor throughput, {threads} threads",
                f"{many_floor['items_per_second'] / 1e3:.0f} k/s",
                f"1 thread {one_floor['items_per_second'] / 1e3:.0f} k/s",
                many_floor["items_per_second"] / one_floor["items_per_second"], None)

    header = ("figure", "measured", "floor / base", "ratio", "target", "")
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    label = memory.get("label", "") if memory else ""
    lines += [
        "",
        f"Machine: {machine()}. Thesaurus: {label or 'unknown'}.",
        f"Medians of {repetitions} interleaved runs; MB = 10^6 bytes; rewrite on one thread.",
    ]
    if (os.cpu_count() or 1) < 4:
        lines.append(f"This machine has {os.cpu_count()} logical CPUs: "
                     "thread figures beyond that count measure sharing, not scaling.")
    return "\n".join(lines), missed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", nargs="?", default="build-bench/bench/quorlex_bench")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--json", help="read these results instead of running")
    parser.add_argument("--check", action="store_true", help="exit 1 when a target is missed")
    parser.add_argument("extra", nargs="*", help="arguments for the benchmark binary, after --")
    arguments = parser.parse_args()

    if arguments.json:
        with open(arguments.json, encoding="utf-8") as saved:
            results = json.load(saved)
        repetitions = max((b.get("repetitions", 1) for b in results["benchmarks"]), default=1)
    else:
        results = run(arguments.binary, arguments.repetitions, arguments.extra)
        repetitions = arguments.repetitions
    text, missed = table(medians(results), repetitions)
    print(text)
    return 1 if arguments.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())

"""Rewrites every text file of a folder with quorlex, as a dask.bag over a distributed
cluster, and writes the results beside a manifest.

    /usr/bin/python3 rewrite_folder.py INPUT OUTPUT [--seed N] [--rate R] [options]

        --workers N          a cluster of N worker processes on this machine, on
                             127.0.0.1 only (the default, with N = the cores, at most 8)
        --workers 0          no cluster: every file in this process, one after another
        --scheduler ADDRESS  an existing cluster's scheduler (tcp://HOST:8786)
        --pos on|off         each word's part of speech from its sentence (default on),
                             as quorlex rewrite --pos
        --register standard|any  as quorlex rewrite --register (default standard)

OUTPUT/NAME is INPUT/NAME rewritten (files are read as UTF-8), and OUTPUT/manifest.tsv
has a line for each: file, seed, bytes in, bytes out, SHA-256 of the output. Each file's
seed comes from --seed and its name, so the output depends on neither the cluster nor the
number of workers. On a cluster of many machines, INPUT and OUTPUT must be folders every
worker sees at the same path (a shared file system), and quorlex installed on each.
"""

import argparse
import os
import sys

import dask
import dask.bag

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus_tasks  # noqa: E402

MANIFEST = "manifest.tsv"
MANIFEST_FIELDS = ("file", "seed", "bytes_in", "bytes_out", "sha256")


def text_files(folder):
    """The files under `folder`, as sorted names relative to it."""
    names = []
    for root, _dirs, files in os.walk(folder):
        names += [os.path.relpath(os.path.join(root, f), folder) for f in files]
    return sorted(names)


def rewrite_folder(input_folder, output_folder, *, seed=0, options=None, thesaurus=None,
                   scheduler=None, workers=None):
    """Rewrites the folder; returns the manifest's rows, sorted by file.

    scheduler: a scheduler's address, to use that cluster; else `workers` worker processes
    started here on the loopback address (0: no cluster, this process alone).
    """
    input_folder = os.path.abspath(input_folder)
    output_folder = os.path.abspath(output_folder)
    if output_folder == input_folder or output_folder.startswith(input_folder + os.sep):
        raise ValueError("the output folder must lie outside the input folder")
    jobs = [{"name": name, "input": input_folder, "output": output_folder, "seed": seed,
             "thesaurus": thesaurus, "options": options or {}}
            for name in text_files(input_folder)]
    os.makedirs(output_folder, exist_ok=True)
    if workers is None:
        workers = min(os.cpu_count() or 1, 8)

    if scheduler is None and workers == 0:
        with dask.config.set(scheduler="synchronous"):
            rows = _compute(jobs, 1)
    else:
        from distributed import Client, LocalCluster
        if scheduler is None:
            # Dask's dashboards listen on every address unless told otherwise.
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1,
                                   host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                   worker_dashboard_address="127.0.0.1:0")
        else:
            cluster = None
        try:
            with Client(scheduler or cluster) as client:
                client.upload_file(corpus_tasks.__file__)
                rows = _compute(jobs, 4 * len(client.scheduler_info()["workers"]))
        finally:
            if cluster is not None:
                cluster.close()

    rows.sort(key=lambda row: row["file"])
    lines = ["\t".join(MANIFEST_FIELDS)]
    lines += ["\t".join(str(row[field]) for field in MANIFEST_FIELDS) for row in rows]
    with open(os.path.join(output_folder, MANIFEST), "w", encoding="utf-8") as manifest:
        manifest.write("\n".join(lines) + "\n")
    return rows


def _compute(jobs, partitions):
    if not jobs:
        return []
    bag = dask.bag.from_sequence(jobs, npartitions=min(len(jobs), partitions))
    return bag.map(corpus_tasks.rewrite_file).compute()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--rate", type=float, default=1.0)
    parser.add_argument("--pos", choices=("on", "off"), default="on")
    parser.add_argument("--register", choices=("standard", "any"), default="standard")
    parser.add_argument("--thesaurus", metavar="PREFIX",
                        help="a thesaurus pair (default: the English one of quorlex)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS")
    where.add_argument("--workers", type=int)
    arguments = parser.parse_args(argv)
    thesaurus = os.path.abspath(arguments.thesaurus) if arguments.thesaurus else None
    rows = rewrite_folder(arguments.input, arguments.output, seed=arguments.seed,
                          options={"rate": arguments.rate, "pos": arguments.pos == "on",
                                   "register": arguments.register},
                          thesaurus=thesaurus,
                          scheduler=arguments.scheduler, workers=arguments.workers)
    total_in = sum(row["bytes_in"] for row in rows)
    total_out = sum(row["bytes_out"] for row in rows)
    print(f"{len(rows)} files, {total_in} bytes in, {total_out} bytes out; "
          f"manifest: {os.path.join(arguments.output, MANIFEST)}")


if __name__ == "__main__":
    main()

"""The Dask example on a real cluster (a scheduler and two worker processes on the
loopback address) writes what one process alone writes with the same seeds."""

import os
import socket
import sys
from pathlib import Path

import pytest
from distributed import Client, LocalCluster

from conftest import REPOSITORY
from test_rewrite import PROSE

sys.path.insert(0, str(REPOSITORY / "examples" / "dask_rewrite"))
import rewrite_folder  # noqa: E402


def listening_addresses(pids):
    """The addresses the processes listen on (TCP, IPv4 and IPv6)."""
    inodes = set()
    for pid in pids:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                link = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if link.startswith("socket:["):
                inodes.add(link[8:-1])
    addresses = []
    for table, family in (("tcp", socket.AF_INET), ("tcp6", socket.AF_INET6)):
        for line in Path(f"/proc/net/{table}").read_text().splitlines()[1:]:
            fields = line.split()
            if fields[3] == "0A" and fields[9] in inodes:  # LISTEN
                raw = bytes.fromhex(fields[1].split(":")[0])
                # /proc writes each 32-bit word in the host's order.
                raw = b"".join(raw[i:i + 4][::-1] for i in range(0, len(raw), 4))
                addresses.append(socket.inet_ntop(family, raw))
    return addresses


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    folder = tmp_path_factory.mktemp("corpus")
    paragraphs = PROSE.split("\n")
    for i in range(12):
        name = folder / f"part{i % 3}" / f"text{i:02}.txt"
        name.parent.mkdir(exist_ok=True)
        name.write_text("\n".join(paragraphs[i % 5:] + paragraphs[:i % 5]) * (1 + i % 4))
    (folder / "empty.txt").write_text("")
    return folder


def test_a_cluster_writes_what_one_process_writes(corpus, tmp_path):
    options = {"rate": 0.4}
    alone = rewrite_folder.rewrite_folder(corpus, tmp_path / "alone", seed=5, options=options,
                                          workers=0)
    assert len(alone) == 13 and any(row["bytes_in"] != row["bytes_out"] for row in alone)

    with LocalCluster(n_workers=2, threads_per_worker=2, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0",
                      worker_dashboard_address="127.0.0.1:0") as cluster, \
            Client(cluster) as client:
        pids = [os.getpid()] + list(client.run(os.getpid).values())
        assert len(pids) == 3
        assert set(listening_addresses(pids)) == {"127.0.0.1"}
        spread = rewrite_folder.rewrite_folder(corpus, tmp_path / "cluster", seed=5,
                                               options=options,
                                               scheduler=cluster.scheduler_address)
        opened = client.run(lambda: __import__("corpus_tasks").opened())
    assert set(opened.values()) <= {0, 1} and sum(opened.values()) >= 1  # once a worker

    assert spread == alone
    for name in rewrite_folder.text_files(tmp_path / "alone"):
        assert (tmp_path / "cluster" / name).read_bytes() == (tmp_path / "alone" / name).read_bytes()
    manifest = (tmp_path / "alone" / "manifest.tsv").read_text().splitlines()
    assert manifest[0] == "file\tseed\tbytes_in\tbytes_out\tsha256" and len(manifest) == 14
    assert not list((tmp_path / "cluster").rglob("*.part-*"))

"""The module installs the two ways the README shows and works from any folder: pip in
a fresh virtual environment, offline, and cmake --install into a prefix."""

import os
import shutil
import subprocess
import sys
import sysconfig

from conftest import BUILD, REPOSITORY

# Imported from a folder that holds no quorlex: the installed module alone answers.
PROBE = ("import quorlex, sys; th = quorlex.Thesaurus(); [e] = th.lookup('ran'); "
         "print(quorlex.__file__); print(e.found, e.how, len(th) > 100000)")
# What a clone holds that the build needs.
SOURCES = ["CMakeLists.txt", "cmake", "core", "data", "runtime", "server", "service", "tools", "python"]


def probe(python, folder, **environment):
    done = subprocess.run([python, "-c", PROBE], cwd=folder, capture_output=True, text=True,
                          env={**os.environ, **environment})
    assert done.returncode == 0, done.stderr
    module, answer = done.stdout.splitlines()
    assert answer == "run forms True"
    return module


def test_pip_installs_into_a_fresh_virtual_environment(tmp_path):
    clone = tmp_path / "clone"
    clone.mkdir()
    for name in SOURCES:
        source = REPOSITORY / name
        if source.is_dir():
            shutil.copytree(source, clone / name, ignore=shutil.ignore_patterns(
                "build", "*.egg-info", "__pycache__"))
        elif source.exists():
            shutil.copy2(source, clone / name)
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv], check=True)
    offline = {**os.environ, "PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
    offline.pop("PYTHONPATH")
    done = subprocess.run([venv / "bin" / "pip", "install", "--no-build-isolation", "./python"],
                          cwd=clone, capture_output=True, text=True, env=offline)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    module = probe(str(venv / "bin" / "python"), elsewhere, PYTHONPATH="")
    assert module.startswith(str(venv))


def test_cmake_installs_into_a_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD, "--component", "python", "--prefix", prefix],
                   check=True, capture_output=True)
    site = prefix / sysconfig.get_path("platlib", "posix_prefix", vars={"platbase": ".", "base": "."})[2:]
    module = probe(sys.executable, tmp_path, PYTHONPATH=str(site))
    assert module == str(site / "quorlex" / "__init__.py")

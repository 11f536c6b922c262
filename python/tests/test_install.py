"""The module installs the two ways the README shows and works from any folder: pip in
a fresh virtual environment, offline, and cmake --install into a prefix; pip's
distribution has quorlex's version and licence."""

import os
import shutil
import subprocess
import sys
import sysconfig

from conftest import BUILD, REPOSITORY, run_command

# Imported from a folder that holds no quorlex: the installed module alone answers.
PROBE = ("import quorlex, sys; th = quorlex.Thesaurus(); [e] = th.lookup('ran'); "
         "print(quorlex.__file__); print(e.found, e.how, len(th) > 100000)")
# What a clone holds that pip's build needs (no server/: pip builds the module alone).
SOURCES = ["CMakeLists.txt", "LICENSE", "cmake", "core", "data", "runtime", "service", "tools", "python"]


def epoch_of(version):
    """A moment whose version (1.0.B.R: days since 2000, seconds of the day / 2) is `version`."""
    days, halves = map(int, version.split(".")[2:])
    return str(946684800 + days * 86400 + halves * 2)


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
    # The clone has no history: it is given the moment of this build, so that its version
    # must come out as this build's command says.
    version = run_command("--version").split()[1]
    offline = {**os.environ, "PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1",
               "SOURCE_DATE_EPOCH": epoch_of(version)}
    offline.pop("PYTHONPATH")
    done = subprocess.run([venv / "bin" / "pip", "install", "--no-build-isolation", "./python"],
                          cwd=clone, capture_output=True, text=True, env=offline)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    module = probe(str(venv / "bin" / "python"), elsewhere, PYTHONPATH="")
    assert module.startswith(str(venv))

    shown = subprocess.run([venv / "bin" / "pip", "show", "quorlex"], capture_output=True,
                           text=True, env=offline, check=True).stdout.splitlines()
    assert f"Version: {version}" in shown and "License: MIT" in shown
    imported = subprocess.run([venv / "bin" / "python", "-c", "import quorlex; print(quorlex.__version__)"],
                              cwd=elsewhere, capture_output=True, text=True, check=True)
    assert imported.stdout == version + "\n"
    package = os.path.dirname(module)
    assert {"LICENSE", "LICENSE.WordNet"} <= set(os.listdir(package))


def test_cmake_installs_into_a_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD, "--component", "python", "--prefix", prefix],
                   check=True, capture_output=True)
    site = prefix / sysconfig.get_path("platlib", "posix_prefix", vars={"platbase": ".", "base": "."})[2:]
    module = probe(sys.executable, tmp_path, PYTHONPATH=str(site))
    assert module == str(site / "quorlex" / "__init__.py")

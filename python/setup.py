"""Builds quorlex's extension and English thesaurus with the repository's CMake build,
then puts them into the package beside the Python files setuptools copies.

CMake configures the repository (the folder above this one) with the Python module on and
the server and the command off, and builds the extension's target, which also builds the
English thesaurus from WordNet. The distribution's version is quorlex's, which
cmake/quorlex_version.cmake computes for the build too. CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: the machine's cores,
at most 8); QUORLEX_CMAKE_ARGS adds arguments to the configure step.
"""

import os
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

REPOSITORY = Path(__file__).resolve().parent.parent


def quorlex_version():
    done = subprocess.run(["cmake", "-P", str(REPOSITORY / "cmake" / "quorlex_version.cmake")],
                          check=True, capture_output=True, text=True)
    return done.stdout.strip()


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(REPOSITORY), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DQUORLEX_BUILD_PYTHON=ON",
            "-DQUORLEX_BUILD_SERVER=OFF",
            "-DQUORLEX_BUILD_CLI=OFF",
            "-DQUORLEX_BUILD_TESTS=OFF",
            "-DQUORLEX_INSTALL=OFF",
            # The interpreter pip runs, which is the one the module is for.
            f"-DPython_EXECUTABLE={sys.executable}",
        ] + shlex.split(os.environ.get("QUORLEX_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 8))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "quorlex_python",
                        "-j", jobs], check=True)

        staged = build / "python" / "quorlex"
        extension = Path(self.get_ext_fullpath(ext.name))
        extension.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(staged / extension.name, extension)
        for licence in ("LICENSE", "LICENSE.WordNet"):
            shutil.copyfile(staged / licence, extension.parent / licence)
        data = extension.parent / "data"
        data.mkdir(exist_ok=True)
        for file in (staged / "data").iterdir():
            shutil.copyfile(file, data / file.name)  # the links' targets


setup(
    version=quorlex_version(),
    ext_modules=[Extension("quorlex._quorlex", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)

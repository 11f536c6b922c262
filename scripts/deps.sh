#!/usr/bin/env bash
# Installs the Debian packages quorlex builds and tests with, when any is missing.
# Usage: bash scripts/deps.sh   (as root, or with sudo available)
set -euo pipefail

packages=(
  cmake g++ make git pkg-config
  libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  libhunspell-dev hunspell-en-us hunspell-de-de hunspell-pl
  wordnet-base liblingua-en-tagger-perl locales-all
  clang libclang-rt-14-dev valgrind man-db groff-base
  python3 python3-dev python3-venv python3-pip python3-setuptools python3-wheel
  pybind11-dev python3-pybind11 python3-pytest python3-dask python3-distributed
  libboost-dev dict python3-jsonschema
  chromium chromium-driver python3-selenium
  neovim
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "quorlex: installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

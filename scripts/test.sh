#!/usr/bin/env bash
# Builds quorlex from nothing and runs every test suite:
#   1. Debug with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors;
#   2. Release, the build users get.
# Usage: bash scripts/test.sh   (after bash scripts/deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
root="${QUORLEX_TEST_BUILD_ROOT:-build-test}"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

step() { printf '\n== %s\n' "$*"; }

step "Debug + ASan/UBSan"
cmake -S . -B "$root/asan" -DCMAKE_BUILD_TYPE=Debug -DQUORLEX_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$root/asan" -j "$jobs"
ctest --test-dir "$root/asan" --output-on-failure -j "$jobs"

step "Release"
cmake -S . -B "$root/release" -DCMAKE_BUILD_TYPE=Release -DQUORLEX_WERROR=ON >/dev/null
cmake --build "$root/release" -j "$jobs"
ctest --test-dir "$root/release" --output-on-failure -j "$jobs"

step "ThreadSanitizer: lookups on one object from many threads"
cmake -S . -B "$root/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLEX_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$root/tsan" -j "$jobs" --target concurrency_test
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$root/tsan" --output-on-failure -R '^Concurrency\.'

step "Install: static and shared, used through CMake and pkg-config, then moved"
bash scripts/install_test.sh "$root"

#!/usr/bin/env bash
# Builds quorlex from nothing and runs every test suite:
#   1. Debug with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, and
#      the server under load and hostile clients in that build;
#   2. Release, the build users get, with the Python module's suites and a brief run of the
#      benchmarks; both this and the first run the page in headless Chromium, saving a
#      screenshot of each step;
#   3. the library alone: the core and the UTF-8 interface with the server, the command
#      and Python turned off and CMake told that Boost and CLI11 are not there;
#   4. ThreadSanitizer on lookups from many threads;
#   5. valgrind on every test binary;
#   6. each fuzz target for a while under ASan/UBSan (clang);
#   7. static and shared installs, used by a consumer project and moved.
# Usage: bash scripts/test.sh         (after bash scripts/deps.sh)
#        bash scripts/test.sh quick   the unit tests of an ordinary Debug build (no
#                                     sanitizers, valgrind, fuzzing, browser, real-WordNet
#                                     or install suites), built in BUILD_ROOT/quick and
#                                     kept between runs
#        QUORLEX_FUZZ_SECONDS=N sets how long each fuzz target runs (default 60);
#        QUORLEX_TEST_BUILD_ROOT=DIR where the builds go (default build-test).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
root="${QUORLEX_TEST_BUILD_ROOT:-build-test}"

step() { printf '\n== %s\n' "$*"; }

case "${1:-}" in
  "") ;;
  quick)
    step "Quick: Debug, the unit tests"
    cmake -S . -B "$root/quick" -DCMAKE_BUILD_TYPE=Debug -DQUORLEX_WERROR=ON >/dev/null
    cmake --build "$root/quick" -j "$jobs"
    ctest --test-dir "$root/quick" --output-on-failure -j "$jobs" -LE '^(wordnet|browser|install)$'
    exit 0
    ;;
  *)
    echo "usage: bash scripts/test.sh [quick]" >&2
    exit 2
    ;;
esac

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The Python module is left out of the instrumented builds: Debian's interpreter does not
# load the sanitizers' runtimes, and valgrind runs the test binaries alone.
step "Debug + ASan/UBSan"
cmake -S . -B "$root/asan" -DCMAKE_BUILD_TYPE=Debug -DQUORLEX_WERROR=ON -DQUORLEX_BUILD_PYTHON=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$root/asan" -j "$jobs"
ctest --test-dir "$root/asan" --output-on-failure -j "$jobs"
# The server through a load run and hostile clients, then SIGTERM: no report, no leak.
/usr/bin/python3 tests/server/hostile_load.py "$root/asan/bin/quorlex" \
  "$root/asan/share/quorlex/th_en_US_wordnet"

step "Release"
cmake -S . -B "$root/release" -DCMAKE_BUILD_TYPE=Release -DQUORLEX_WERROR=ON -DQUORLEX_BUILD_BENCH=ON \
  >/dev/null
cmake --build "$root/release" -j "$jobs"
ctest --test-dir "$root/release" --output-on-failure -j "$jobs"
echo "the page in the browser, step by step: $root/release/browser-screenshots"
# The benchmarks once, briefly, so that they keep building and running; figures: bench/report.py.
"$root/release/bench/quorlex_bench" --benchmark_min_time=0.01 >"$root/release/bench-smoke.log" 2>&1 ||
  { tail -n 30 "$root/release/bench-smoke.log"; exit 1; }
echo "benchmarks ran: $(grep -c '^BM_' "$root/release/bench-smoke.log") figures"

step "The library alone: no server, command or Python, and neither Boost nor CLI11"
cmake -S . -B "$root/library" -DCMAKE_BUILD_TYPE=Debug -DQUORLEX_WERROR=ON \
  -DQUORLEX_BUILD_SERVER=OFF -DQUORLEX_BUILD_CLI=OFF -DQUORLEX_BUILD_PYTHON=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON >/dev/null
cmake --build "$root/library" -j "$jobs"
ctest --test-dir "$root/library" --output-on-failure -j "$jobs" -LE '^wordnet$'
# The compiler's dependency files name every header each object was built from: none of
# Boost's or CLI11's may be among them.
depfiles="$(find "$root/library" -name '*.o.d')"
[ -n "$depfiles" ] || { echo "no dependency files in $root/library" >&2; exit 1; }
if foreign="$(xargs grep -lE '/(boost|CLI)/' <<<"$depfiles")"; then
  echo "objects built from Boost or CLI11 headers:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "built from neither Boost nor CLI11 headers: $(wc -l <<<"$depfiles") objects"

step "ThreadSanitizer: lookups on one object from many threads"
cmake -S . -B "$root/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLEX_WERROR=ON -DQUORLEX_BUILD_PYTHON=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$root/tsan" -j "$jobs" --target concurrency_test
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$root/tsan" --output-on-failure -R '^Concurrency\.'

step "Valgrind: every test binary, leaks included"
cmake -S . -B "$root/valgrind" -DCMAKE_BUILD_TYPE=Debug -DQUORLEX_WERROR=ON -DQUORLEX_VALGRIND=ON \
  -DQUORLEX_BUILD_PYTHON=OFF >/dev/null
cmake --build "$root/valgrind" -j "$jobs"
ctest --test-dir "$root/valgrind" --output-on-failure -j "$jobs" -L valgrind

fuzz_seconds="${QUORLEX_FUZZ_SECONDS:-60}"
step "libFuzzer with ASan/UBSan (clang): ${fuzz_seconds} s for each target"
CXX=clang++ cmake -S . -B "$root/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLEX_WERROR=ON \
  -DQUORLEX_BUILD_FUZZ=ON -DQUORLEX_BUILD_TESTS=OFF -DQUORLEX_BUILD_PYTHON=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
fuzz_targets=(index_load lookup synonym senses tools dict http lsp)
cmake --build "$root/fuzz" -j "$jobs" --target "${fuzz_targets[@]/#/fuzz_}"
mkdir -p "$root/fuzz/artifacts"
# One target a core at a time: each still gets its full time, the run takes a share.
fuzz_one() {
  local target="$1" log="$root/fuzz/$1.log"
  # New inputs go to a folder of the build, so fuzz/corpus/ holds only chosen seeds.
  mkdir -p "$root/fuzz/corpus-new/$target"
  if ! "$root/fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" -max_len=32768 -timeout=10 \
      -dict=fuzz/dictionary -close_fd_mask=2 -print_final_stats=1 \
      -artifact_prefix="$root/fuzz/artifacts/$target-" \
      "$root/fuzz/corpus-new/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 100 "$log"
    echo "fuzz_$target failed; the input that did it is in $root/fuzz/artifacts/" >&2
    return 1
  fi
  printf 'fuzz_%s: %s runs, %s new inputs\n' "$target" \
    "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")" \
    "$(sed -n 's/^stat::new_units_added: *//p' "$log")"
}
running=0
failed=0
for target in "${fuzz_targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || exit 1

step "Install: static and shared, used through CMake and pkg-config, then moved"
bash scripts/install_test.sh "$root"


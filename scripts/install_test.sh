#!/usr/bin/env bash
# Installs quorlex the way users do and uses it from outside, for a static and a shared
# build: installs into a prefix named only at install time, checks what is there, builds
# examples/consumer against it through its CMake package and through pkg-config alone,
# runs both, then moves the installed tree and runs the command and the consumer again
# from the new place with nothing else to go on.
# Usage: bash scripts/install_test.sh BUILD_ROOT
#        (builds into BUILD_ROOT/install-static and BUILD_ROOT/install-shared, kept
#        between runs; every install goes to a temporary folder)
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: bash scripts/install_test.sh BUILD_ROOT" >&2
  exit 2
fi
root="$(realpath -m -- "$1")"
cd "$(dirname "$0")/.."
source_dir="$PWD"
jobs="$(nproc)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The consumer is built as strictly as quorlex, so that the installed headers compile
# cleanly where users turn warnings into errors.
strict="-Wall -Wextra -Wpedantic -Werror"

fail() {
  echo "install_test: $*" >&2
  exit 1
}

# Runs a command with its output in LOG, shown only when the command fails.
quiet() {
  local log="$1"
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "failed: $*"; }
}

# The manual page as text: through man when there is one, else groff, else with the roff
# requests and escapes stripped, so that the options are checked in every case.
render_manual() {
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$1"
  elif command -v groff >/dev/null; then
    groff -man -Tutf8 -P-cbou "$1"
  else
    echo "install_test: neither man nor groff: the manual is checked as plain text" >&2
    awk '/^\.SH / { print substr($0, 5); next }
      /^\.SS / { print "   " substr($0, 5); next }
      /^\./ { next }
      { print "       " $0 }' "$1" |
      sed -e 's/\\f[BIR]//g' -e 's/\\-/-/g' -e 's/\\&//g' -e 's/\\e/\\/g'
  fi
}

# Every option that `quorlex [COMMAND] --help` shows must be in the manual, and each
# option entry of a command's help an entry of that command's section.
check_manual() {
  local quorlex="$1" page="$2" text="$scratch/manual.txt"
  if command -v groff >/dev/null; then
    local warnings
    warnings="$(groff -man -ww -z "$page" 2>&1)"
    [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  fi
  render_manual "$page" >"$text"
  [ -s "$text" ] || fail "$page renders as nothing"
  local command help section option spelling
  for command in "" lookup synonym forms rewrite index check wordnet; do
    help="$("$quorlex" ${command:+"$command"} --help)"
    if [ -z "$command" ]; then
      section="$(cat "$text")"
    else
      # From the subsection's heading to the next heading of either level.
      section="$(awk -v name="$command" '
        $0 == "   " name { inside = 1; next }
        inside && /^([^ ]|   [^ ])/ { exit }
        inside' "$text")"
      [ -n "$section" ] || fail "$page: no section for $command"
    fi
    while IFS= read -r option; do
      grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$section" ||
        fail "$page: ${command:-the general help}'s $option is not in the manual"
    done < <(grep -oE -- '(^|[ [/])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[ [/]//' | sort -u)
    [ -n "$command" ] || continue
    # An entry is "  SPELLING  what it does"; in the manual the spelling starts a line.
    while IFS= read -r spelling; do
      awk -v s="$spelling" '{ sub(/^ +/, "") }
        index($0, s) == 1 && (length($0) == length(s) || substr($0, length(s) + 1, 1) == " ") {
          found = 1 }
        END { exit !found }' <<<"$section" ||
        fail "$page: the $command section has no entry for $spelling"
    done < <(grep -E '^  -' <<<"$help" | sed -e 's/^  //' -e 's/  .*//')
  done
}

# Builds examples/consumer with CMake against PREFIX into FOLDER and runs it on the
# installed English thesaurus.
cmake_consumer() {
  local prefix="$1" folder="$2"
  quiet "$folder.log" cmake -S examples/consumer -B "$folder" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$strict"
  grep -qxF "quorlex_DIR:PATH=$prefix/lib/cmake/quorlex" "$folder/CMakeCache.txt" ||
    fail "the consumer found a quorlex other than the one in $prefix"
  quiet "$folder.log" cmake --build "$folder"
  echo "consumer built with CMake against $prefix:"
  "$folder/consumer" "$prefix/share/quorlex/th_en_US_wordnet" happy ||
    fail "the consumer built with CMake against $prefix failed"
}

# Whether BINARY needs the shared quorlex: yes for a shared install, no for a static one.
check_linkage() {
  local binary="$1" shared="$2"
  if readelf -d "$binary" | grep -q 'NEEDED.*\[libquorlex\.so\.1\]'; then
    [ "$shared" = ON ] || fail "$binary needs libquorlex.so.1 after a static install"
  else
    [ "$shared" = OFF ] || fail "$binary does not use libquorlex.so.1 after a shared install"
  fi
}

for variant in static shared; do
  printf '\n-- %s install\n' "$variant"
  shared=OFF
  [ "$variant" = shared ] && shared=ON
  build="$root/install-$variant"
  work="$scratch/$variant"
  prefix="$work/prefix"
  mkdir -p "$build" "$work/elsewhere"

  # No CMAKE_INSTALL_PREFIX: the prefix is named at install time only. The Python
  # module's install is python/tests/test_install.py's.
  quiet "$build/configure.log" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DQUORLEX_BUILD_TESTS=OFF -DQUORLEX_BUILD_PYTHON=OFF -DBUILD_SHARED_LIBS="$shared"
  quiet "$build/build.log" cmake --build "$build" -j "$jobs"
  quiet "$build/install.log" cmake --install "$build" --prefix "$prefix"
  configured_prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"

  version="$("$prefix/bin/quorlex" --version)"
  version="${version#quorlex }"
  if [ "$shared" = ON ]; then
    library=(lib/libquorlex.so lib/libquorlex.so.1 "lib/libquorlex.so.$version")
  else
    library=(lib/libquorlex.a)
  fi
  expected="$(printf '%s\n' bin/quorlex include/quorlex/core/wordvane.h \
    include/quorlex/runtime/charset.h include/quorlex/runtime/culture.h \
    include/quorlex/runtime/random.h include/quorlex/runtime/string.h \
    include/quorlex/service/entry_json.h include/quorlex/service/rewrite.h \
    include/quorlex/service/tagger.h include/quorlex/service/thesaurus.h \
    lib/cmake/quorlex/quorlex-config-version.cmake \
    lib/cmake/quorlex/quorlex-config.cmake lib/cmake/quorlex/quorlex-targets-release.cmake \
    lib/cmake/quorlex/quorlex-targets.cmake "${library[@]}" lib/pkgconfig/quorlex.pc \
    share/doc/quorlex/LICENSE share/doc/quorlex/LICENSE.WordNet \
    share/man/man1/quorlex.1 share/quorlex/stop_en.txt share/quorlex/th_en_US_wordnet.dat \
    share/quorlex/th_en_US_wordnet.forms share/quorlex/th_en_US_wordnet.idx \
    share/quorlex/th_en_US_wordnet.senses | sort)"
  installed="$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)"
  [ "$installed" = "$expected" ] ||
    fail "the $variant install differs from what is expected (< expected, > installed):
$(diff <(echo "$expected") <(echo "$installed") || true)"
  if [ "$shared" = ON ]; then
    [ "$(readlink "$prefix/lib/libquorlex.so.1")" = "libquorlex.so.$version" ] ||
      fail "libquorlex.so.1 is not a link to libquorlex.so.$version"
    readelf -d "$prefix/lib/libquorlex.so.$version" | grep -q 'SONAME.*\[libquorlex\.so\.1\]' ||
      fail "libquorlex.so.$version does not have the SONAME libquorlex.so.1"
  fi
  for path in "$source_dir" "$build" "$prefix" "$configured_prefix"; do
    holders="$(grep -rlF -- "$path" "$prefix" || true)"
    [ -z "$holders" ] || fail "installed files hold the path $path: $holders"
  done

  cmake_consumer "$prefix" "$work/consumer-cmake"
  check_linkage "$work/consumer-cmake/consumer" "$shared"

  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  read -ra flags <<<"$(pkg-config --cflags --libs quorlex)"
  cmp -s LICENSE "$(pkg-config --variable=license_file quorlex)" ||
    fail "pkg-config's license_file is not quorlex's LICENSE"
  if [ "$shared" = ON ]; then
    # A library outside the loader's folders is found through an rpath to the folder
    # pkg-config names, as a user who builds against a prefix of their own would add it;
    # the program then runs without LD_LIBRARY_PATH.
    flags+=("-Wl,-rpath,$(pkg-config --variable=libdir quorlex)")
  fi
  unset PKG_CONFIG_PATH
  g++ examples/consumer/main.cc "${flags[@]}" -o "$work/consumer-pkg-config" ||
    fail "the consumer does not build with pkg-config's flags: ${flags[*]}"
  check_linkage "$work/consumer-pkg-config" "$shared"
  echo "consumer built with pkg-config against $prefix:"
  # "ran" is found through its base form, so that word forms work from the installed tree.
  found="$("$work/consumer-pkg-config" "$prefix/share/quorlex/th_en_US_wordnet" ran)" ||
    fail "the consumer built with pkg-config against $prefix failed"
  echo "$found"
  grep -qxF "found under run (forms)" <<<"$found" ||
    fail "the consumer did not find ran under run"

  # The same line from the build tree, through its quorlex-uninstalled.pc.
  read -ra flags <<<"$(PKG_CONFIG_PATH="$build" pkg-config --cflags --libs quorlex)"
  [ "$shared" = OFF ] || flags+=("-Wl,-rpath,$build")
  g++ examples/consumer/main.cc "${flags[@]}" -o "$work/consumer-build-tree" ||
    fail "the consumer does not build from the build tree with pkg-config's flags: ${flags[*]}"
  "$work/consumer-build-tree" "$prefix/share/quorlex/th_en_US_wordnet" ran >/dev/null ||
    fail "the consumer built from the build tree failed"
  echo "consumer built with pkg-config from the build tree $build"

  # The tree moves; nothing of the old place may be needed.
  moved="$work/moved"
  cp -a "$prefix" "$moved"
  rm -rf "$prefix"
  meanings="$(cd "$work/elsewhere" && env -i "$moved/bin/quorlex" lookup happy)" ||
    fail "the moved $variant install's quorlex lookup happy failed"
  synonym="$(cd "$work/elsewhere" && env -i "$moved/bin/quorlex" synonym happy 2>&1)" ||
    fail "the moved $variant install's quorlex synonym happy failed: $synonym"
  echo "quorlex synonym happy (moved $variant install): $synonym"
  if [ -z "$synonym" ] || ! grep -qF -- "$synonym" <<<"$meanings"; then
    fail "'$synonym' is not among the synonyms of happy: $meanings"
  fi
  cmake_consumer "$moved" "$work/consumer-moved"
  check_manual "$moved/bin/quorlex" "$moved/share/man/man1/quorlex.1"
  echo "share/man/man1/quorlex.1 renders and has every option of quorlex [COMMAND] --help"
done
printf '\ninstall_test: the static and the shared install work\n'

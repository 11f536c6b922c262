/*
 * Turns fuzzed bytes into files a thesaurus can open, picks words worth trying from index text,
 * and holds each lookup result to a fixed shape. A target writes its files, builds a Wordvane on
 * the returned paths and passes words to the checked lookup. The files share one folder, so
 * writing a name again replaces the earlier content. A broken property aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace quorlex {
namespace fuzz {

namespace {

// The folder is made once per process: a fuzzer runs millions of inputs, and each only
// rewrites its files.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorlex-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be writable and holds the real
    // path afterwards.
    QUORLEX_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
  }
  // Runs at normal exit only: a failed check aborts, which skips static destructors and leaves the
  // folder behind. The error code keeps removal from throwing.
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Not copyable: one owner removes the folder.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string writeScratchFile(const std::string& name, const std::string& bytes) {
  static const ScratchDir dir;
  std::string path = dir.path() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, because buffered bytes may fail to reach the file only then; a failed open
  // or write shows here too.
  QUORLEX_FUZZ_CHECK(out.good());
  return path;
}

std::vector<std::string> indexWords(const std::string& index, std::size_t limit) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start < index.size() && words.size() < limit;) {
    std::size_t end = index.find('\n', start);
    if (end == std::string::npos) end = index.size();
    std::size_t bar = index.find('|', start);
    // A bar on a later line, or none (npos, the largest value), is not below the line's end. In
    // "3\ncat|6" the first line ends at 1 and the bar is at 5, so it is skipped; the second ends
    // at 7 and gives "cat".
    if (bar < end) words.push_back(index.substr(start, bar - start));
    start = end + 1;
  }
  return words;
}

int checkedLookup(const Wordvane& th, const std::string& word) {
  mentry* meanings = reinterpret_cast<mentry*>(&meanings);  // must be overwritten
  int n = th.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  QUORLEX_FUZZ_CHECK(n >= 0);
  if (n == 0) {
    QUORLEX_FUZZ_CHECK(meanings == nullptr);
    return 0;
  }
  QUORLEX_FUZZ_CHECK(meanings != nullptr);
  for (int i = 0; i < n; ++i) {
    const mentry& m = meanings[i];
    QUORLEX_FUZZ_CHECK(m.nsyn >= 0);
    if (m.nsyn == 0) {
      QUORLEX_FUZZ_CHECK(m.gloss == nullptr && m.synlist == nullptr);
      continue;
    }
    QUORLEX_FUZZ_CHECK(m.gloss != nullptr && m.synlist != nullptr);
    for (int k = 0; k < m.nsyn; ++k) {
      QUORLEX_FUZZ_CHECK(m.synlist[k] != nullptr);
      QUORLEX_FUZZ_CHECK(std::strpbrk(m.synlist[k], "|\n") == nullptr);
    }
    std::size_t glossLength = std::strlen(m.gloss);
    std::size_t firstLength = std::strlen(m.synlist[0]);
    // Keeps the subtraction below from wrapping around: a gloss of 13 bytes and a first synonym of
    // 6 are compared from byte 7.
    QUORLEX_FUZZ_CHECK(glossLength >= firstLength);
    QUORLEX_FUZZ_CHECK(std::strcmp(m.gloss + glossLength - firstLength, m.synlist[0]) == 0);
    QUORLEX_FUZZ_CHECK(glossLength == firstLength || glossLength <= 199);
  }
  th.CleanUpAfterLookup(&meanings, n);
  QUORLEX_FUZZ_CHECK(meanings == nullptr);
  return n;
}

}  // namespace fuzz
}  // namespace quorlex

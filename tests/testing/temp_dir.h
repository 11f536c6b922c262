// Test fixtures on disk: a private folder removed with everything in it, and thesaurus
// pairs written into it.
#ifndef QUORLEX_TESTS_TESTING_TEMP_DIR_H_
#define QUORLEX_TESTS_TESTING_TEMP_DIR_H_

#include <functional>
#include <string>
#include <vector>

namespace quorlex {
namespace testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` exactly as given (NULs included) and returns the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // Makes a FIFO and returns its path.
  std::string makeFifo(const std::string& name) const;

 private:
  std::string path_;
};

// One entry of a data file: its word and its meaning lines, without line ends.
struct Entry {
  std::string word;
  std::vector<std::string> meanings;
};

struct ThesaurusFiles {
  std::string idx;
  std::string dat;
};

// Writes PREFIX.dat (encoding line, then each entry as "word|M" and its M lines) and a
// PREFIX.idx whose words are in byte order and whose offsets point at the headers.
ThesaurusFiles writeThesaurus(const TempDir& dir, const std::string& prefix,
                              const std::string& encoding, std::vector<Entry> entries);

// Runs `call` in a thread of its own and waits for it. A call still running after a
// while, taken to wait on the FIFO at `fifo` for a writer that never comes, fails the
// test and is set free by opening the FIFO's other end, so that the test ends anyway;
// one that runs on even so (reading a device without end) ends the process, failing.
void expectNoWait(const std::string& fifo, const std::function<void()>& call);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testing
}  // namespace quorlex

#endif  // QUORLEX_TESTS_TESTING_TEMP_DIR_H_

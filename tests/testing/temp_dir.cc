/*
 * Gives tests a scratch folder, files and FIFOs inside it, and a time limit for calls that may
 * block on a FIFO. Thesaurus pairs are built in memory, the index taking its offsets from the
 * growing data text, and then written in binary. Paths handed out stay valid only while their
 * TempDir lives.
 */
#include "tests/testing/temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <future>
#include <stdexcept>

#include "gtest/gtest.h"

namespace quorlex {
namespace testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorlex-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code remove_all reports failure instead of throwing, which would end the process
  // from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string target = file(name);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + target);
  return target;
}

std::string TempDir::makeFifo(const std::string& name) const {
  std::string target = file(name);
  if (mkfifo(target.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + target);
  return target;
}

void expectNoWait(const std::string& fifo, const std::function<void()>& call) {
  std::future<void> done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
    // get() rethrows an exception that left the call, so the test sees it.
    done.get();
    return;
  }
  ADD_FAILURE() << "waits on the FIFO " << fifo;
  // Opening the writing end fails (ENXIO) until a reader has the FIFO open.
  for (int tries = 0; tries < 500; ++tries) {
    // Closing the writing end gives the reader end of file; this repeats because the call may open
    // the FIFO again.
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    if (done.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) {
      done.get();
      return;
    }
  }
  // Not waiting on the FIFO, then: reading without end, which no thread can stop.
  std::fprintf(stderr, "the call still runs with its FIFO freed: it reads without end\n");
  // Returning would destroy the future, whose destructor waits for the async thread.
  std::_Exit(1);
}

ThesaurusFiles writeThesaurus(const TempDir& dir, const std::string& prefix,
                              const std::string& encoding, std::vector<Entry> entries) {
  // Stable, so entries sharing a word keep the order given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.word < b.word; });
  std::string data = encoding + "\n";
  std::string index = encoding + "\n" + std::to_string(entries.size()) + "\n";
  for (const Entry& entry : entries) {
    // The offset is taken before the header is appended: after "UTF-8\n" the first entry is at 6,
    // and "cat|1\n(noun)|feline\n" puts the next at 26.
    index += entry.word + "|" + std::to_string(data.size()) + "\n";
    data += entry.word + "|" + std::to_string(entry.meanings.size()) + "\n";
    for (const std::string& line : entry.meanings) data += line + "\n";
  }
  return ThesaurusFiles{dir.write(prefix + ".idx", index), dir.write(prefix + ".dat", data)};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace testing
}  // namespace quorlex

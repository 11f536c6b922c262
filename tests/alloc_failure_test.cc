// Memory exhaustion at every point: built against quorlex_faulty, where the k-th heap
// call of the library and all after it fail. For k = 1, 2, ... a load, lookups and
// random synonyms must each give their full result or their documented failure, and
// nothing may leak (the leak checkers of the sanitizer and valgrind builds see to that).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/heap.h"
#include "core/wordvane.h"
#include "runtime/random.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using testing::Entry;
using testing::TempDir;

// One call on the loaded object: Lookup of `word`, or MyLookup of it as a String.
struct Operation {
  std::string word;
  bool synonym;
  bool found;  // whether the thesaurus has an entry for it
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> kOperations = {
      {"w0000", false, true},                 // the first word, two meanings
      {"w0550", false, true},                 // an empty field, a gloss too long for its label
      {"absent", false, false},
      {std::string(300, 'w'), false, false},  // long enough to be copied to the heap
      {"w1099", false, true},                 // the last word
      {"W0550", true, true},
      {"Nothing", true, false},
  };
  return kOperations;
}

// What an operation gives when memory runs out, or when the word has no entry.
std::string failure(const Operation& op) { return op.synonym ? op.word : ""; }

// A lookup's meanings as one text; empty when nothing is found.
std::string describeLookup(const Wordvane& th, const std::string& word) {
  mentry* meanings = reinterpret_cast<mentry*>(&meanings);  // must be overwritten
  int n = th.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  if (n == 0) {
    EXPECT_EQ(meanings, nullptr);
    return "";
  }
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += meanings[i].gloss == nullptr ? "<none>" : meanings[i].gloss;
    for (int k = 0; k < meanings[i].nsyn; ++k) text += std::string("[") + meanings[i].synlist[k] + "]";
    text += "\n";
  }
  th.CleanUpAfterLookup(&meanings, n);
  return text;
}

// ASCII words only, so a String is the bytes widened.
std::string describeSynonym(const Wordvane& th, const std::string& word) {
  String result = th.MyLookup(String(word.begin(), word.end()));
  return std::string(result.begin(), result.end());
}

struct Outcome {
  std::string errors;  // what the library wrote on stderr
  bool loaded;
  std::vector<std::string> results;  // one per operation
  long allocations;                  // heap calls made, refused ones included
};

// The scenario with allocation `k` and every one after it failing (0: none fails).
Outcome runFailingFrom(long k, const std::string& idx, const std::string& dat) {
  ScopedSeedSource seed(FixedSeed{20261222});
  Outcome run;
  heap::failFrom(k);
  {
    ::testing::internal::CaptureStderr();
    Wordvane th(idx.c_str(), dat.c_str());
    run.errors = ::testing::internal::GetCapturedStderr();
    run.loaded = th.get_th_encoding() != nullptr;
    for (const Operation& op : operations()) {
      run.results.push_back(op.synonym ? describeSynonym(th, op.word) : describeLookup(th, op.word));
    }
  }
  run.allocations = heap::failFrom(0);
  return run;
}

// Where one run reads the index from: a regular file, or a pipe filled beforehand and
// closed for writing, a file of unknown size that the loader reads in growing blocks.
class IndexFile {
 public:
  IndexFile(const TempDir& dir, bool throughPipe) : dir_(dir), throughPipe_(throughPipe) {}
  ~IndexFile() { closePipe(); }
  // Not copyable: it owns the pipe's read end.
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // A path that yields `text` when opened once.
  std::string prepare(const std::string& text) {
    if (!throughPipe_) return dir_.write("t.idx", text);
    closePipe();
    int ends[2];
    if (pipe(ends) != 0) ADD_FAILURE() << "pipe failed";
    // Room for all of it at once, so no writer has to wait for the loader.
    if (fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) < static_cast<int>(text.size())) ADD_FAILURE() << "pipe too small";
    if (write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "short write";
    close(ends[1]);
    readEnd_ = ends[0];
    return "/dev/fd/" + std::to_string(readEnd_);
  }

 private:
  void closePipe() {
    if (readEnd_ >= 0) close(readEnd_);
    readEnd_ = -1;
  }

  const TempDir& dir_;
  bool throughPipe_;
  int readEnd_ = -1;
};

TEST(AllocFailure, EveryAllocationFailingInTurn) {
  TempDir dir;
  // More than a thousand entries, so the index tables are grown and not only made.
  std::vector<Entry> entries;
  for (int i = 0; i < 1100; ++i) {
    std::string number = std::to_string(i);
    std::string word = "w" + std::string(4 - number.size(), '0') + number;
    entries.push_back({word, {"(n)|" + word + "a|" + word + "b"}});
  }
  entries[0].meanings.push_back("alone");
  entries[550].meanings = {"(v)|x||y", std::string(200, 'L') + "|long"};
  testing::ThesaurusFiles files = testing::writeThesaurus(dir, "t", "UTF-8", entries);
  // Past the blank line the loader parses nothing, but it still reads it: 200 KB that a
  // pipe delivers in more than one block.
  std::string index = testing::readFile(files.idx) + "\n" + std::string(200000, 'x');

  for (bool throughPipe : {false, true}) {
    SCOPED_TRACE(throughPipe ? "index through a pipe" : "index in a regular file");
    IndexFile source(dir, throughPipe);
    Outcome reference = runFailingFrom(0, source.prepare(index), files.dat);
    ASSERT_TRUE(reference.loaded);
    for (std::size_t i = 0; i < operations().size(); ++i) {
      EXPECT_EQ(reference.results[i] != failure(operations()[i]), operations()[i].found) << operations()[i].word;
    }

    int failedLoads = 0;
    int failedCalls = 0;
    for (long k = 1;; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
      ASSERT_LT(k, 100000) << "the scenario never ran out of allocations";
      std::string idx = source.prepare(index);
      Outcome run = runFailingFrom(k, idx, files.dat);
      if (run.allocations < k) {  // nothing was refused: the run is whole
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.results, reference.results);
        break;
      }
      if (!run.loaded) {
        ++failedLoads;
        EXPECT_EQ(run.errors, "Error - bad memory allocation\nError - can't open " + idx + " or " + files.dat + "\n");
      } else {
        EXPECT_EQ(run.errors, "");
      }
      // Every call after the first failed one fails too: no allocation succeeds again.
      bool failing = !run.loaded;
      for (std::size_t i = 0; i < operations().size(); ++i) {
        SCOPED_TRACE(operations()[i].word);
        if (!failing && run.results[i] == reference.results[i]) continue;
        if (!failing) ++failedCalls;
        failing = true;
        EXPECT_EQ(run.results[i], failure(operations()[i]));
      }
    }
    // Failures landed both in the load and in the calls on a loaded object.
    EXPECT_GT(failedLoads, 3);
    EXPECT_GT(failedCalls, 10);
  }
}

TEST(AllocFailure, MystrdupGivesNull) {
  heap::failFrom(1);
  char* copy = mystrdup("word");
  EXPECT_EQ(heap::failFrom(0), 1);
  EXPECT_EQ(copy, nullptr);
  std::free(copy);
}

}  // namespace
}  // namespace quorlex

// Loading an index, the encoding query, the error lines and release.
#include "core/wordvane.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using testing::TempDir;

// A data file with an entry "h|1" / "AT<offset>" at each offset, so that which offset an
// index word carries shows in what its lookup finds.
std::string dataWithMarkers(const std::vector<unsigned>& offsets) {
  std::string data;
  for (unsigned offset : offsets) {
    // Offsets must ascend with room for the previous entry. One for 20 is "h|1\nAT20\n", 9 bytes
    // at 20 to 28, so the next offset may be 29 at the earliest. With a smaller one, the resize
    // below would cut into the entry already written.
    if (data.size() > offset) ADD_FAILURE() << "marker offsets overlap at " << offset;
    data.resize(offset, '.');
    data += "h|1\nAT" + std::to_string(offset) + "\n";
  }
  return data;
}

// The offset a word's lookup lands on, or -1 when the word is not found.
long foundOffset(const Wordvane& th, const std::string& word) {
  mentry* meanings = nullptr;
  int n = th.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  if (n == 0) return -1;
  // Copied into a string before the cleanup call, so the marker doesn't depend on memory that has
  // been handed back.
  std::string marker = meanings[0].nsyn > 0 ? meanings[0].synlist[0] : "";
  th.CleanUpAfterLookup(&meanings, n);
  // "AT20" gives 20. A word that is found without a marker as its first synonym gives -2, which
  // keeps a wrong landing place distinct from the -1 of an absent word.
  return marker.rfind("AT", 0) == 0 ? std::stol(marker.substr(2)) : -2;
}

constexpr char kCantOpen[] = "Error - can't open IDX or DAT\n";
constexpr char kBadAlloc[] = "Error - bad memory allocation\n";

struct LoadCase {
  const char* name;
  std::string index;
  bool dataPresent;
  std::string stderrText;            // IDX and DAT stand for the two paths
  const char* encoding;              // null: no encoding (the object is empty)
  std::map<std::string, long> words;  // word -> offset it must carry, -1 = absent
};

// Fills in the placeholders, since the paths are known only once a case has its folder. Text
// without either placeholder, such as kBadAlloc or an empty string, comes back unchanged.
std::string withPaths(std::string text, const std::string& idx, const std::string& dat) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"IDX", idx}, {"DAT", dat}}) {
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  }
  return text;
}

TEST(Wordvane, LoadsTheIndexByItsRules) {
  // Longer than the 199 bytes read in one piece: the first 199 letters form a line without a bar,
  // and the remaining 51 with "|20" form the next. The case using it declares one entry and still
  // expects the 51-letter word, so a line without a bar doesn't use up the count.
  const std::string longWord(250, 'a');
  // Each row pins one rule of the index format. The row with a NUL passes an explicit length
  // because a string built from the bare literal would stop at that NUL. In the negative count row
  // both messages are expected, the allocation error first, and the object ends up empty.
  const std::vector<LoadCase> cases = {
      {"plain", "UTF-8\n2\ncat|20\ndog|40\n", true, "", "UTF-8", {{"cat", 20}, {"dog", 40}, {"emu", -1}}},
      {"crlf", "UTF-8\r\n2\r\ncat|20\r\ndog|40\r\n", true, "", "UTF-8", {{"cat", 20}, {"dog", 40}}},
      {"no final line end", "UTF-8\n2\ncat|20\ndog|40", true, "", "UTF-8", {{"cat", 20}, {"dog", 40}}},
      {"cr-only line ends are one long line", "E\r1\rcat|20\r", true, "", "E\r1\rcat|20", {{"cat", -1}}},
      {"count caps the entries", "E\n2\ncat|20\ndog|40\nemu|60\n", true, "", "E",
       {{"cat", 20}, {"dog", 40}, {"emu", -1}}},
      {"blank line ends the index", "E\n3\ncat|20\n\ndog|40\nemu|60\n", true, "", "E",
       {{"cat", 20}, {"dog", -1}, {"emu", -1}}},
      {"cr lf line ends the index too", "E\n3\ncat|20\r\n\r\ndog|40\n", true, "", "E", {{"cat", 20}, {"dog", -1}}},
      {"entry forms", "E\n3\n|20\ncat|40|x\ndog\nemu|60\n", true, "", "E",
       {{"", 20}, {"cat", 40}, {"dog", -1}, {"emu", 60}}},
      {"count zero loads nothing", "E\n0\ncat|20\n", true, "", "E", {{"cat", -1}}},
      {"count without digits is zero", "E\nmany\ncat|20\n", true, "", "E", {{"cat", -1}}},
      {"empty index", "", true, "", "", {{"", -1}}},
      {"one line gives the count too", "2\n", true, "", "2", {{"2", -1}}},
      {"huge declared count loads what is there", "E\n2000000000\ncat|20\ndog|40\nemu|60\n", true, "", "E",
       {{"cat", 20}, {"dog", 40}, {"emu", 60}}},
      {"long line continues as the next", "E\n1\n" + longWord + "|20\n", true, "", "E",
       {{longWord, -1}, {std::string(51, 'a'), 20}}},
      {"nul cuts a line before its bar", std::string("E\n2\nc\0t|20\ndog|40\n", 19), true, "", "E",
       {{"c", -1}, {"dog", 40}}},
      {"negative count", "E\n-1\ncat|20\n", true, std::string(kBadAlloc) + kCantOpen, nullptr, {{"cat", -1}}},
      {"missing data file", "E\n1\ncat|20\n", false, kCantOpen, nullptr, {{"cat", -1}}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so a data file written for an earlier case can't stand in for
    // one that should be missing.
    TempDir dir;
    std::string idx = dir.write("t.idx", c.index);
    std::string dat = dir.file("t.dat");
    if (c.dataPresent) dir.write("t.dat", dataWithMarkers({20, 40, 60}));
    ::testing::internal::CaptureStderr();
    Wordvane th(idx.c_str(), dat.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), withPaths(c.stderrText, idx, dat));
    // Null and "" are different results: a failed load leaves no encoding at all, while an empty
    // index file loads with an empty one.
    if (c.encoding == nullptr) {
      EXPECT_EQ(th.get_th_encoding(), nullptr);
    } else {
      // Has to stop the test on null, because building a std::string from a null pointer is
      // undefined.
      ASSERT_NE(th.get_th_encoding(), nullptr);
      EXPECT_EQ(std::string(th.get_th_encoding()), c.encoding);
    }
    // Runs for failed loads too, which shows that lookups on an empty object simply find nothing.
    for (const auto& [word, offset] : c.words) {
      SCOPED_TRACE(word);
      EXPECT_EQ(foundOffset(th, word), offset);
    }
  }
}

TEST(Wordvane, OffsetsAreReadAsUnsigned32Bit) {
  // 4294967316 wraps to 20 in 32 bits; "-4294967276" is 20 as well once truncated.
  TempDir dir;
  // The third entry has a space and a plus sign before its digits, and both are accepted: it still
  // reads as 40.
  std::string idx = dir.write("t.idx", "E\n3\na|4294967316\nb|-4294967276\nc| +40\n");
  std::string dat = dir.write("t.dat", dataWithMarkers({20, 40}));
  Wordvane th(idx.c_str(), dat.c_str());
  EXPECT_EQ(foundOffset(th, "a"), 20);
  EXPECT_EQ(foundOffset(th, "b"), 20);
  EXPECT_EQ(foundOffset(th, "c"), 40);
}

TEST(Wordvane, UnreadableFilesLeaveAnEmptyObject) {
  TempDir dir;
  std::string dat = dir.write("t.dat", dataWithMarkers({20}));
  std::string idx = dir.write("t.idx", "E\n1\ncat|20\n");
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
  };
  // A directory can be opened for reading on Linux and fails only when read, so that row covers a
  // different failure from a missing file. The expected message is the same and names both paths,
  // whichever one was at fault.
  const Case cases[] = {
      {"no index file", dir.file("missing.idx"), dat},
      {"index is a directory", dir.path(), dat},
      {"no data file", idx, dir.file("missing.dat")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    Wordvane th(c.idx.c_str(), c.dat.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error - can't open " + c.idx + " or " + c.dat + "\n");
    EXPECT_EQ(th.get_th_encoding(), nullptr);
    EXPECT_EQ(foundOffset(th, "cat"), -1);
  }
}

TEST(Wordvane, DefaultConstructorUsesTheFixedNamesInTheCurrentDirectory) {
  TempDir dir;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The working directory belongs to the whole process, so the test goes back to the previous one
  // at its end, before the temporary folder is destroyed.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  {
    ::testing::internal::CaptureStderr();
    Wordvane missing;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error - can't open th_en_US_new.idx or th_en_US_new.dat\n");
  }
  dir.write("th_en_US_new.idx", "ISO8859-1\n1\ncat|20\n");
  dir.write("th_en_US_new.dat", dataWithMarkers({20}));
  {
    Wordvane th;
    ASSERT_NE(th.get_th_encoding(), nullptr);
    EXPECT_STREQ(th.get_th_encoding(), "ISO8859-1");
    EXPECT_EQ(foundOffset(th, "cat"), 20);
  }
  ASSERT_EQ(chdir(previous), 0);
}

// Counts releases that reach the finaliser, the way a host's override would see them.
class CountingWordvane : public Wordvane {
 public:
  CountingWordvane(const char* idx, const char* dat, int* finalizations)
      : Wordvane(idx, dat), finalizations_(finalizations) {}

 protected:
  // Passes on to the base class, which does the actual release. Once this class's destructor has
  // run, a virtual call from the base destructor no longer arrives here, so the count reflects
  // calls made while the object is whole.
  void Finalize() override {
    ++*finalizations_;
    Wordvane::Finalize();
  }

 private:
  // Not owned; the counter must outlive the object, which is why the test declares it outside the
  // object's block.
  int* finalizations_;
};

TEST(Wordvane, ReleaseHappensOnceWhateverTheCallerDoes) {
  TempDir dir;
  std::string idx = dir.write("t.idx", "E\n1\ncat|20\n");
  std::string dat = dir.write("t.dat", dataWithMarkers({20}));

  Wordvane twice(idx.c_str(), dat.c_str());
  twice.__dtor();
  EXPECT_EQ(twice.get_th_encoding(), nullptr);
  EXPECT_EQ(foundOffset(twice, "cat"), -1);
  // A second call must find nothing left to release, and the destructor at the end of the test
  // comes on top of both.
  twice.__dtor();
  EXPECT_EQ(foundOffset(twice, "cat"), -1);

  int finalizations = 0;
  {
    CountingWordvane th(idx.c_str(), dat.c_str(), &finalizations);
    EXPECT_EQ(foundOffset(th, "cat"), 20);
    th.__dtor();  // reaches the override through the virtual slot
  }
  EXPECT_EQ(finalizations, 1);

  // Destruction alone releases too (the leak checker sees it otherwise).
  auto undisposed = std::make_unique<Wordvane>(idx.c_str(), dat.c_str());
  // Proves the index was loaded, so that the reset has something to release.
  EXPECT_EQ(foundOffset(*undisposed, "cat"), 20);
  undisposed.reset();
}

TEST(Wordvane, HostileIndexFilesNeverCrash) {
  std::string binary;
  // 7919 is odd, so every run of 256 steps yields each byte value once, NUL, line ends and bars
  // included, in the same order on every run.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) % 256);
  struct Case {
    const char* name;
    std::string index;
  };
  const Case cases[] = {
      {"binary", binary},
      {"one 10 MB line", std::string(10 << 20, 'w') + "|5"},
      {"10 MB of bars", std::string(10 << 20, '|')},
      {"nuls", std::string(5000, '\0')},
      {"cr only", std::string(5000, '\r')},
      {"bar alone", "E\n1\n|\n"},
  };
  TempDir dir;
  // The marker sits at 5 to match the "|5" that ends the long line.
  std::string dat = dir.write("t.dat", dataWithMarkers({5}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string idx = dir.write("t.idx", c.index);
    ::testing::internal::CaptureStderr();
    Wordvane th(idx.c_str(), dat.c_str());
    ::testing::internal::GetCapturedStderr();
    // The results are ignored: what counts is that loading and lookups return, whatever they find.
    for (const char* word : {"", "w", "|", "E"}) foundOffset(th, word);
  }
}

}  // namespace
}  // namespace quorlex

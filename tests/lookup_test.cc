// Looking up exact words: the search, the data-entry parse and the meaning list's release.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/wordvane.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using testing::Entry;
using testing::TempDir;
using testing::ThesaurusFiles;
using testing::writeThesaurus;

// Owned copies of one mentry's strings, so a test can compare meanings after the library's list
// has been released.
struct Meaning {
  std::string gloss;
  std::vector<std::string> synonyms;
  bool operator==(const Meaning& o) const { return gloss == o.gloss && synonyms == o.synonyms; }
};

// gtest finds this by argument-dependent lookup, so it has to stay in Meaning's namespace. Without
// it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Meaning& m, std::ostream* os) {
  *os << "{gloss '" << m.gloss << "' synonyms";
  for (const std::string& s : m.synonyms) *os << " '" << s << "'";
  *os << "}";
}

// What Lookup returns for `word`, released again; an unread record shows as gloss "<none>".
std::vector<Meaning> lookup(const Wordvane& th, const std::string& word, int len = -2) {
  mentry* meanings = reinterpret_cast<mentry*>(&meanings);  // must be overwritten
  // A len of -2 stands for the whole word. -1 can't have that role, because the tests pass it
  // through to see how Lookup takes a negative length.
  int n = th.Lookup(word.data(), len == -2 ? static_cast<int>(word.size()) : len, &meanings);
  std::vector<Meaning> result;
  // Nothing is released on this path, so the pointer has to be null. The non-null value it began
  // with makes this check fail if Lookup returns 0 without writing it.
  if (n == 0) {
    EXPECT_EQ(meanings, nullptr);
    return result;
  }
  for (int i = 0; i < n; ++i) {
    const mentry& m = meanings[i];
    // This test comes before the copy below, since building a std::string from a null pointer is
    // undefined. A record without a gloss must have no synonyms either.
    if (m.gloss == nullptr) {
      EXPECT_EQ(m.nsyn, 0);
      EXPECT_EQ(m.synlist, nullptr);
      result.push_back({"<none>", {}});
      continue;
    }
    Meaning meaning{m.gloss, {}};
    for (int k = 0; k < m.nsyn; ++k) meaning.synonyms.emplace_back(m.synlist[k]);
    result.push_back(meaning);
  }
  // Everything needed is in result by now; the m.gloss and m.synlist pointers are dead after this
  // call.
  th.CleanUpAfterLookup(&meanings, n);
  EXPECT_EQ(meanings, nullptr);
  return result;
}

class LookupTest : public ::testing::Test {
 protected:
  // Opens an index written by hand over a data file written by hand.
  std::unique_ptr<Wordvane> open(const std::string& index, const std::string& data) {
    // The file names are fixed. A test that opens twice finishes its lookups on the first object
    // before it opens the second.
    std::string idx = dir_.write("t.idx", index);
    std::string dat = dir_.write("t.dat", data);
    return std::make_unique<Wordvane>(idx.c_str(), dat.c_str());
  }
  std::unique_ptr<Wordvane> open(const std::vector<Entry>& entries) {
    ThesaurusFiles files = writeThesaurus(dir_, "t", "UTF-8", entries);
    return std::make_unique<Wordvane>(files.idx.c_str(), files.dat.c_str());
  }
  // gtest builds a new fixture for each test, so no test sees another's files. The Wordvane
  // objects are locals of the test bodies and are gone before this member is destroyed.
  TempDir dir_;
};

TEST_F(LookupTest, TheWorkedExample) {
  // The index holds the encoding, the number of words and then word|offset. At offset 0 the header
  // cat|2 announces two meaning lines, and each gloss is the label, a blank and the first synonym.
  auto th = open("UTF-8\n1\ncat|0\n", "cat|2\n(noun)|feline|kitty\n(verb)|vomit\n");
  EXPECT_EQ(lookup(*th, "cat"), (std::vector<Meaning>{{"(noun) feline", {"feline", "kitty"}},
                                                     {"(verb) vomit", {"vomit"}}}));
}

TEST_F(LookupTest, MeaningLinesAndGlosses) {
  struct Case {
    const char* name;
    std::string line;
    Meaning meaning;
  };
  // Sized for the limit on glosses. 190 label bytes and 8 synonym bytes make 198 and the label
  // stays; a ninth synonym byte makes 199 and the gloss is the synonym alone. The blank between
  // them isn't in these sums.
  const std::string label190(190, 'L');
  const std::vector<Case> cases = {
      {"no bar: empty label, one synonym", "alone", {" alone", {"alone"}}},
      {"empty field kept", "(adj)|big||large", {"(adj) big", {"big", "", "large"}}},
      {"trailing bar gives an empty last synonym", "(noun)|a|", {"(noun) a", {"a", ""}}},
      {"label only", "(noun)|", {"(noun) ", {""}}},
      {"empty label", "|x|y", {" x", {"x", "y"}}},
      {"bar alone", "|", {" ", {""}}},
      {"empty line", "", {" ", {""}}},
      {"bytes untouched", " (Adj) |  Big Deal |caf\xc3\xa9\t", {" (Adj)    Big Deal ", {"  Big Deal ", "caf\xc3\xa9\t"}}},
      {"gloss at 198 keeps the label", label190 + "|12345678|z", {label190 + " 12345678", {"12345678", "z"}}},
      {"gloss at 199 is the synonym alone", label190 + "|123456789|z", {"123456789", {"123456789", "z"}}},
      {"long label, short synonym", std::string(300, 'L') + "|s", {"s", {"s"}}},
      {"crlf", "(adj)|a|b\r", {"(adj) a", {"a", "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto th = open("E\n1\nw|0\n", "w|1\n" + c.line + "\n");
    EXPECT_EQ(lookup(*th, "w"), std::vector<Meaning>{c.meaning});
  }
}

TEST_F(LookupTest, HeadersAndEntryBounds) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<Meaning> meanings;
  };
  // A meaning line takes at least one byte, so a count above the bytes left can't be met and the
  // entry gives nothing. A count that fits but outruns the lines still gives that many records,
  // the last ones unread.
  const std::vector<Case> cases = {
      {"count zero", "w|0\n(a)|x\n", {}},
      {"negative count", "w|-2\n(a)|x\n", {}},
      {"no bar in the header", "w 1\n(a)|x\n", {}},
      {"empty header", "\n(a)|x\n", {}},
      {"header word is not compared", "other|1\n(a)|x\n", {{"(a) x", {"x"}}}},
      {"count after the first bar only", "w|1|5\n(a)|x\n", {{"(a) x", {"x"}}}},
      {"crlf entry", "w|2\r\n(a)|x\r\n(b)|y\r\n", {{"(a) x", {"x"}}, {"(b) y", {"y"}}}},
      {"last line without line end", "w|1\n(a)|x", {{"(a) x", {"x"}}}},
      {"file ends early: empty records", "w|3\n(a)|x\n", {{"(a) x", {"x"}}, {"<none>", {}}, {"<none>", {}}}},
      // After the header four bytes remain: a count of 4 still fits them, 5 does not.
      {"count equal to the bytes left", "w|4\nab\n\n", {{" ab", {"ab"}}, {" ", {""}}, {"<none>", {}}, {"<none>", {}}}},
      {"count beyond the bytes left", "w|5\nab\n\n", {}},
      {"count of 100000000", "w|100000000\n(a)|x\n", {}},
      {"count of 2^31-1", "w|2147483647\n(a)|x\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto th = open("E\n1\nw|0\n", c.data);
    EXPECT_EQ(lookup(*th, "w"), c.meanings);
  }
}

TEST_F(LookupTest, LongLinesContinueAsTheNextLine) {
  // One line is written where the header promises two. The first read takes the bar and 16381
  // letters, 16382 bytes in all, and the other 3619 letters count as the second meaning. Both
  // pieces are far too long for a gloss with a label, so the first gloss has no leading blank.
  const std::string synonyms(20000, 's');
  auto th = open("E\n1\nw|0\n", "w|2\n|" + synonyms + "\n");
  std::vector<Meaning> found = lookup(*th, "w");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].synonyms, std::vector<std::string>{std::string(16381, 's')});
  EXPECT_EQ(found[0].gloss, std::string(16381, 's'));
  EXPECT_EQ(found[1].synonyms, std::vector<std::string>{std::string(20000 - 16381, 's')});
}

TEST_F(LookupTest, ExactSearch) {
  auto th = open({{"", {"(e)|empty"}},
                  {"Cat", {"(n)|upper"}},
                  {"cat", {"(n)|lower"}},
                  {"catalog", {"(n)|list"}},
                  {"caf\xc3\xa9", {"(n)|bistro"}},
                  {"zebra", {"(n)|equine"}}});
  struct Case {
    const char* name;
    std::string text;
    int len;  // -2: the whole text
    std::string firstSynonym;  // empty: not found
  };
  // No entry has an empty first synonym, so "" can only mean not found. "catalog" cut to 3 must
  // give "lower"; a search that ignored len would give "list". The text with a nul needs its
  // explicit size, or the std::string would end at "cat".
  const std::vector<Case> cases = {
      {"exact", "cat", -2, "lower"},
      {"case matters", "Cat", -2, "upper"},
      {"prefix of a word", "cata", -2, ""},
      {"below the first", "", -2, "empty"},
      {"above the last", "zz", -2, ""},
      {"last", "zebra", -2, "equine"},
      {"bytes above 127 sort after letters", "caf\xc3\xa9", -2, "bistro"},
      {"len shorter than the text", "catalog", 3, "lower"},
      {"nul inside len shortens the word", std::string("cat\0log", 7), 7, "lower"},
      {"zero len is the empty word", "cat", 0, "empty"},
      {"negative len finds nothing", "cat", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Meaning> found = lookup(*th, c.text, c.len);
    EXPECT_EQ(found.empty() ? "" : found[0].synonyms[0], c.firstSynonym);
  }
}

TEST_F(LookupTest, ReadsNoBytePastLen) {
  auto th = open({{"cat", {"(n)|feline"}}});
  // An exact-size heap block: the sanitizers catch a read of the byte after it.
  std::unique_ptr<char[]> word(new char[3]{'c', 'a', 't'});
  // Lookup is called directly here. The lookup() helper passes a std::string's data, whose
  // terminator would make a read one byte too far go unnoticed.
  mentry* meanings = nullptr;
  int n = th->Lookup(word.get(), 3, &meanings);
  EXPECT_EQ(n, 1);
  th->CleanUpAfterLookup(&meanings, n);
}

TEST_F(LookupTest, EmptyObjectsAndEmptyIndexesFindNothing) {
  // The data file does hold an entry for "w", but the index counts no words, so nothing leads to
  // it.
  auto empty = open("E\n0\n", "w|1\n(a)|x\n");
  EXPECT_TRUE(lookup(*empty, "w").empty());
  EXPECT_TRUE(lookup(*empty, "").empty());
  ::testing::internal::CaptureStderr();
  // Neither file was ever written. What the constructor prints is captured and dropped; the test
  // is about the object still answering afterwards.
  Wordvane failed(dir_.file("none.idx").c_str(), dir_.file("none.dat").c_str());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(lookup(failed, "w").empty());
}

// Entries of ten bytes each, one synonym apiece, for indexes that name them by hand.
std::string tenByteEntries(const std::vector<std::string>& synonyms) {
  // An entry is 6 bytes plus its synonym, filled up with dots: "b1" makes 8 bytes and gets two.
  // The nth entry thus starts at 10 * n. A synonym may have at most four bytes, as a longer one
  // would wrap the unsigned fill length.
  std::string data;
  for (const std::string& synonym : synonyms) {
    std::string entry = "x|1\n|" + synonym + "\n";
    data += entry + std::string(10 - entry.size(), '.');
  }
  return data;
}

TEST_F(LookupTest, DuplicateWordsTheFirstProbeDecides) {
  // Seven entries: the first probe is index 3, so of the three "b"s the last one wins.
  auto th = open("E\n7\na|0\nb|10\nb|20\nb|30\nc|40\nd|50\ne|60\n",
                 tenByteEntries({"a", "b1", "b2", "b3", "c", "d", "e"}));
  // A search that went on to the first of the equal words would give "b1".
  EXPECT_EQ(lookup(*th, "b")[0].synonyms[0], "b3");
  // Probes 3 then 1: with "b" at 1 and 2 only, index 1 is met first.
  auto early = open("E\n7\na|0\nb|10\nb|20\nc|30\nd|40\ne|50\nf|60\n",
                    tenByteEntries({"a", "b1", "b2", "c", "d", "e", "f"}));
  // Index 3 holds "c", so the search goes left to 0..2 and its middle is 1. Going on to the last
  // equal word would give "b2".
  EXPECT_EQ(lookup(*early, "b")[0].synonyms[0], "b1");
}

TEST_F(LookupTest, OffsetsOutsideTheFile) {
  struct Case {
    const char* name;
    std::string offset;
    bool found;
  };
  // The data is ten bytes long, so 9 is its last byte. The two largest offsets don't fit in a
  // signed 32-bit integer, whose top is 2147483647.
  const Case cases[] = {
      {"at the start", "0", true},
      {"past the end", "500", false},
      {"at the last byte", "9", false},  // the final line end alone: a header without a bar
      {"2^31", "2147483648", false},
      {"2^32-1", "4294967295", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto th = open("E\n1\nw|" + c.offset + "\n", "w|1\n(a)|x\n");
    EXPECT_EQ(!lookup(*th, "w").empty(), c.found);
  }
}

TEST_F(LookupTest, PositionsFrom2To31CannotBeSought) {
  // A sparse file a little past 2 GiB costs no disk.
  std::string dat = dir_.file("big.dat");
  {
    std::FILE* f = std::fopen(dat.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The first entry starts at 2147483627 and its ten bytes end below 2^31; the second starts
    // exactly at 2^31. Seeking past the end before writing leaves the holes.
    for (long at : {2147483647L - 20, 2147483648L}) {
      ASSERT_EQ(fseeko(f, at, SEEK_SET), 0);
      std::fputs("w|1\n(a)|x\n", f);
    }
    // Closing flushes the entries to disk before the Wordvane opens the file.
    std::fclose(f);
  }
  std::string idx = dir_.write("big.idx", "E\n2\nabove|2147483648\nbelow|2147483627\n");
  Wordvane th(idx.c_str(), dat.c_str());
  EXPECT_EQ(lookup(th, "below").size(), 1u);
  EXPECT_TRUE(lookup(th, "above").empty());
}

TEST_F(LookupTest, ADataFileThatIsADirectoryOrEmptyDevice) {
  // On Linux both can be opened for reading yet give no bytes, so a successful open doesn't mean
  // there is data.
  for (std::string dat : {dir_.path(), std::string("/dev/null")}) {
    SCOPED_TRACE(dat);
    std::string idx = dir_.write("t.idx", "E\n1\nw|0\n");
    Wordvane th(idx.c_str(), dat.c_str());
    EXPECT_TRUE(lookup(th, "w").empty());
  }
}

TEST_F(LookupTest, CleanUpContract) {
  auto th = open("E\n1\nw|0\n", "w|2\n(a)|x|y\n(b)|z\n");
  mentry* meanings = nullptr;
  int n = th->Lookup("w", 1, &meanings);
  ASSERT_EQ(n, 2);
  // Kept to show that a count of 0 leaves the caller's pointer as it was; the read of "z" then
  // shows that the strings are still there.
  mentry* held = meanings;
  th->CleanUpAfterLookup(&meanings, 0);  // a count of 0 releases nothing
  EXPECT_EQ(meanings, held);
  EXPECT_STREQ(meanings[1].synlist[0], "z");
  th->CleanUpAfterLookup(&meanings, n);
  EXPECT_EQ(meanings, nullptr);
  th->CleanUpAfterLookup(&meanings, n);  // a second release finds nothing to do
  th->CleanUpAfterLookup(nullptr, n);

  // A caller may give the list back with free() itself: every block is its own.
  n = th->Lookup("w", 1, &meanings);
  ASSERT_EQ(n, 2);
  // The strings go before the array that points to them, and the list itself goes last.
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < meanings[i].nsyn; ++k) std::free(meanings[i].synlist[k]);
    std::free(meanings[i].synlist);
    std::free(meanings[i].gloss);
  }
  std::free(meanings);

  // Records the file ended before release as cleanly as full ones.
  auto truncated = open("E\n1\nw|0\n", "w|3\n(a)|x\n");
  n = truncated->Lookup("w", 1, &meanings);
  ASSERT_EQ(n, 3);
  truncated->CleanUpAfterLookup(&meanings, n);
  EXPECT_EQ(meanings, nullptr);
}

TEST_F(LookupTest, FailedLookupsLeaveTheObjectWorking) {
  auto th = open({{"cat", {"(n)|feline"}}, {"dog", {"(n)|hound"}}});
  // One miss below both words, one between them and one above, so the search runs off each side
  // before the hits are tried.
  for (const char* miss : {"ant", "cow", "zzz"}) EXPECT_TRUE(lookup(*th, miss).empty());
  EXPECT_EQ(lookup(*th, "dog")[0].synonyms[0], "hound");
  EXPECT_EQ(lookup(*th, "cat")[0].synonyms[0], "feline");
}

TEST_F(LookupTest, AGeneratedThesaurusRoundTrips) {
  // The standard fixes the output of mt19937 for a seed, so each run tests the same words. Plain
  // remainders are used because the results of the library's distributions differ between
  // implementations.
  std::mt19937 rng(20261222);
  auto randomText = [&](int maxLength) {
    std::string s;
    int length = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxLength));
    // The literal has 15 bytes before its terminator. The two bytes of "é" are drawn separately,
    // so the text is often not valid UTF-8. It never holds a bar or a line end, which would change
    // the file's structure.
    for (int i = 0; i < length; ++i) s += static_cast<char>("abcdefghij -'\xc3\xa9"[rng() % 15]);
    return s;
  };
  std::vector<Entry> entries;
  std::vector<std::vector<Meaning>> expected;
  std::set<std::string> seen;
  while (entries.size() < 3000) {
    std::string word = randomText(12);
    // A repeated word is drawn again, since which of two equal entries is found depends on the
    // probes. The loop counts entries, so 3000 are still made.
    if (!seen.insert(word).second) continue;
    Entry entry{word, {}};
    int meanings = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < meanings; ++i) {
      std::string label = "(" + randomText(4) + ")";
      std::string line = label;
      int synonyms = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < synonyms; ++k) line += "|" + randomText(15);
      entry.meanings.push_back(line);
    }
    entries.push_back(entry);
  }
  auto th = open(entries);
  for (const Entry& entry : entries) {
    std::vector<Meaning> want;
    for (const std::string& line : entry.meanings) {
      Meaning m;
      std::size_t bar = line.find('|');
      std::string label = line.substr(0, bar);
      // Splits at each bar after the label. For "(a)|x|y" from is 4 and next is 5, giving "x";
      // then from is 6 and there is no bar, so substr takes the rest, "y", and the loop ends.
      for (std::size_t from = bar + 1;;) {
        std::size_t next = line.find('|', from);
        m.synonyms.push_back(line.substr(from, next - from));
        if (next == std::string::npos) break;
        from = next + 1;
      }
      // A label has at most 6 bytes and a synonym at most 15, so the long-gloss rule that drops
      // the label doesn't come into play.
      m.gloss = label + " " + m.synonyms[0];
      want.push_back(m);
    }
    // ASSERT stops at the first wrong word instead of reporting thousands.
    ASSERT_EQ(lookup(*th, entry.word), want) << entry.word;
  }
}

}  // namespace
}  // namespace quorlex

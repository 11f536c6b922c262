// The senses file: written and read back through Thesaurus, refused at opening when it
// is damaged or made for another pair, and a damaged entry read as one without senses.
#include "service/sense_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "service/entry_json.h"
#include "service/thesaurus.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using namespace std::string_literals;
using testing::readFile;
using testing::TempDir;

// The order is the entry index used throughout: 0 is cold, 1 is cop, 2 is warm. senseEntries
// follows the same order and has one sense for each meaning line here.
const std::vector<testing::Entry> kEntries = {
    {"cold", {"(adj)|chilly|hot (antonym)", "(noun)|common cold"}},
    {"cop", {"(noun)|policeman"}},
    {"warm", {"(adj)|lukewarm"}},
};

// Each entry is a word, its total and its senses; each sense is a count, a definition, examples
// and usage labels. The total stands on its own and is not the sum of the counts: cold has 49,
// while its senses have 35 and 5.
std::vector<SenseEntry> senseEntries() {
  return {
      {"cold",
       49,
       {{35, "having a low temperature", {"a cold climate", "cold water"}, {}},
        {5, "a mild viral infection", {}, {}}}},
      {"cop", 20, {{20, "uncomplimentary terms for a policeman", {}, {"colloquialism", "slang"}}}},
      {"warm", 30, {{30, "having warmth", {"warm milk"}, {}}}},
  };
}

// dataSize goes into the header and must equal the size the reader is given for the data file, or
// opening fails.
std::string senseText(const std::vector<SenseEntry>& entries, std::uint64_t dataSize) {
  SenseFileWriter writer;
  for (const SenseEntry& entry : entries) writer.add(entry);
  return writer.text(dataSize);
}

// Where a senses file's text has its offsets: after its two header lines and its briefs.
std::size_t offsetTable(const std::string& text) {
  // Skips the eight characters of " briefs " to reach the size written at the end of the second
  // line. The section itself starts after that line's newline, and adding the size leads to the
  // first offset.
  std::size_t briefs = text.find(" briefs ") + 8;
  std::size_t section = text.find('\n', briefs) + 1;
  return section + std::stoul(text.substr(briefs));
}

// The COUNT and USAGE of each meaning line, as written and as read back.
using Brief = std::pair<std::uint32_t, std::string>;

std::vector<Brief> briefsOf(const SenseEntry& entry) {
  std::vector<Brief> briefs;
  for (const SenseText& sense : entry.senses) {
    std::string joined;
    // Puts '|' between labels, so {"colloquialism", "slang"} becomes "colloquialism|slang", the
    // form a brief carries its usage in; no labels give "".
    for (const std::string& label : sense.usage) joined += (joined.empty() ? "" : "|") + label;
    briefs.emplace_back(sense.count, joined);
  }
  return briefs;
}

// Copies each usage into a string of its own, so that the result compares by value with what the
// other overload makes.
std::vector<Brief> briefsOf(const std::vector<SenseBrief>& given) {
  std::vector<Brief> briefs;
  for (const SenseBrief& brief : given) briefs.emplace_back(brief.count, std::string(brief.usage));
  return briefs;
}

// An edit of a senses file's text: its first `from` becomes `to`.
std::function<void(std::string*)> replacing(std::string from, std::string to) {
  // Captured by value, because the edit runs after the arguments of replacing are gone.
  return [from, to](std::string* text) {
    std::size_t at = text->find(from);
    // A failed ASSERT returns from this lambda only, which keeps replace from running at npos. The
    // test goes on with the text unedited and is marked as failed.
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
  };
}

// Exact lookups in the pair, its senses file found beside it.
ThesaurusOptions exactOptions(const testing::ThesaurusFiles& files) {
  ThesaurusOptions options;
  options.idx = files.idx;
  options.dat = files.dat;
  // Even with forms off, a capitalised word is still found through its lower case, as "Cop" finds
  // "cop" below.
  options.forms = false;
  return options;
}

// The pair "th_en_test" and its senses file, as `edit` leaves the file's text.
struct Fixture {
  // The members are initialised in this order, and it matters: the pair is written into the
  // directory, and the constructor's body then reads the data file's size.
  TempDir dir;
  testing::ThesaurusFiles files = testing::writeThesaurus(dir, "th_en_test", "UTF-8", kEntries);
  std::string senses = dir.file("th_en_test.senses");

  explicit Fixture(const std::function<void(std::string*)>& edit = [](std::string*) {}) {
    // The header gets the real size of the data file, so an unedited fixture opens and a refusal
    // comes from the edit alone.
    std::string text = senseText(senseEntries(), readFile(files.dat).size());
    edit(&text);
    dir.write("th_en_test.senses", text);
  }

  // Reads the files anew on each call and throws ThesaurusError if the senses file is refused.
  Thesaurus open() const { return Thesaurus(exactOptions(files)); }
};

TEST(SenseFile, FillsEachMeaningOfEachEntry) {
  Fixture fixture;
  Thesaurus th = fixture.open();
  std::vector<Entry> cold = th.lookup("cold");
  // Stops the test before the indexing below if the entry is missing.
  ASSERT_EQ(cold.size(), 1u);
  ASSERT_EQ(cold[0].meanings.size(), 2u);
  EXPECT_EQ(cold[0].meanings[0].definition, "having a low temperature");
  EXPECT_EQ(cold[0].meanings[0].examples, (std::vector<std::string>{"a cold climate", "cold water"}));
  EXPECT_TRUE(cold[0].meanings[0].usage.empty());
  EXPECT_EQ(cold[0].meanings[1].definition, "a mild viral infection");
  EXPECT_TRUE(cold[0].meanings[1].examples.empty());
  std::vector<Entry> cop = th.lookup("Cop");  // through its lower case
  ASSERT_EQ(cop.size(), 1u);
  EXPECT_EQ(cop[0].meanings[0].usage, (std::vector<std::string>{"colloquialism", "slang"}));
  // The last entry's block ends at the end of the file.
  EXPECT_EQ(th.lookup("warm")[0].meanings[0].examples, std::vector<std::string>{"warm milk"});

  // Pins the whole JSON, including that the entry was reached by "lower-case" and that empty
  // examples are written as [] and not left out.
  EXPECT_EQ(entriesJson("cop", cop),
            "{\"word\":\"cop\",\"entries\":[{\"found\":\"cop\",\"how\":\"lower-case\",\"meanings\":[{\"label\":"
            "\"(noun)\",\"gloss\":\"(noun) policeman\",\"synonyms\":[{\"text\":\"policeman\",\"kind\":\"synonym\"}],"
            "\"definition\":\"uncomplimentary terms for a policeman\",\"examples\":[],\"usage\":[\"colloquialism\","
            "\"slang\"]}]}]}");
}

TEST(SenseFile, ReadsTheEntryItsWriterWrote) {
  TempDir dir;
  std::vector<SenseEntry> entries = senseEntries();
  // Tabs and newlines separate fields and lines in the file, and '|' separates labels. The writer
  // therefore turns the first two into spaces and '|' into '/', and the text reads back slightly
  // changed.
  entries[0].senses[0].definition = "tab\there, line\nend";
  entries[1].senses[0].usage = {"a|b"};
  dir.write("x.senses", senseText(entries, 99));
  const char* words[] = {"cold", "cop", "warm"};
  // The arguments are the path, the number of entries, a function from index to word, and the data
  // size, which must be the 99 given to the writer.
  SenseFile file(dir.file("x.senses"), 3, [&](std::size_t i) { return words[i]; }, 99);
  SenseEntry read;
  // The same object receives every read, so each call has to replace what the one before left in
  // it.
  ASSERT_TRUE(file.read(0, "cold", &read));
  EXPECT_EQ(read.total, 49u);
  ASSERT_EQ(read.senses.size(), 2u);
  EXPECT_EQ(read.senses[0].count, 35u);
  EXPECT_EQ(read.senses[0].definition, "tab here, line end");
  ASSERT_TRUE(file.read(1, "cop", &read));
  EXPECT_EQ(read.senses[0].usage, std::vector<std::string>{"a/b"});
  EXPECT_FALSE(file.read(1, "cold", &read));  // the block is another word's
  EXPECT_TRUE(read.senses.empty());
  // Index 3 is one past the last entry and is refused, not read.
  EXPECT_FALSE(file.read(3, "zebra", &read));
}

// The briefs kept in memory are what read() gives of each meaning line: no meanings, a
// count of five bytes, labels of their own or another entry's, a '|' in a label.
TEST(SenseFile, BriefsAreThoseOfTheWholeRead) {
  TempDir dir;
  // A brief's number is twice the count, plus 1 if a label follows. For UINT32_MAX with a label
  // that is 8589934591, which has 33 bits and takes five bytes of seven bits each. The labels of
  // cop and of dog's first sense are alike, which covers a label shared by two entries.
  const std::vector<SenseEntry> entries = {
      {"able", 3, {}},
      {"big", 7, {{UINT32_MAX, "large", {}, {"slang"}}, {200, "grown", {}, {}}, {0, "older", {}, {"a|b", "c"}}}},
      {"cop", 20, {{20, "a policeman", {}, {"colloquialism", "slang"}}}},
      {"dog", 5, {{5, "a fellow", {}, {"colloquialism", "slang"}}, {0, "a hound", {}, {"slang"}}}},
  };
  dir.write("x.senses", senseText(entries, 99));
  SenseFile file(dir.file("x.senses"), entries.size(), [&](std::size_t i) { return entries[i].word.c_str(); }, 99);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].word);
    SenseEntry read;
    ASSERT_TRUE(file.read(i, entries[i].word, &read));
    // Starts with a stale brief, so that a call which appended instead of replacing would fail the
    // comparison. For "able", without meanings, the result must be empty.
    std::vector<SenseBrief> briefs{SenseBrief{7, "left from before"}};
    ASSERT_TRUE(file.briefs(i, &briefs));
    EXPECT_EQ(briefsOf(briefs), briefsOf(read));
  }
  std::vector<SenseBrief> briefs;
  file.briefs(1, &briefs);
  // Spelled out here, because comparing the two readers with each other would miss an error they
  // share. The label "a|b" was written as "a/b", so the only '|' left separates it from "c".
  EXPECT_EQ(briefsOf(briefs), (std::vector<Brief>{{UINT32_MAX, "slang"}, {200, ""}, {0, "a/b|c"}}));
  // Four entries end at index 3, so 4 is refused and the old briefs are cleared.
  EXPECT_FALSE(file.briefs(4, &briefs));
  EXPECT_TRUE(briefs.empty());
}

// briefs() needs no block: one that read() refuses leaves its entry's briefs as written.
TEST(SenseFile, ADamagedBlockKeepsItsBriefs) {
  struct Case {
    const char* name;
    std::function<void(std::string*)> edit;
    std::size_t entry;
    const char* word;
    bool readable;
  };
  // These edits leave the header, briefs and offsets alone, so the file still opens. Some change a
  // block's length, but only the edited entry is read. "Another word's block" damages nothing: it
  // asks entry 1 for "cold" while the block there is cop's.
  const Case cases[] = {
      {"labels", [](std::string*) {}, 1, "cop", true},
      {"none", [](std::string*) {}, 0, "cold", true},
      {"the last block", [](std::string*) {}, 2, "warm", true},
      {"another word's block", [](std::string*) {}, 1, "cold", false},
      {"more meanings than lines", replacing("\ncop\t20\t1\n", "\ncop\t20\t2\n"), 1, "cop", false},
      {"a meaning line without its definition", replacing("\t\ta mild viral infection", "\ta mild viral infection"),
       0, "cold", false},
      {"a count that is no number", replacing("\n35\t", "\n3x\t"), 0, "cold", false},
      {"a head line with a fourth field", replacing("\ncold\t49\t2\n", "\ncold\t49\t2\tx\n"), 0, "cold", false},
  };
  const char* words[] = {"cold", "cop", "warm"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string text = senseText(senseEntries(), 99);
    c.edit(&text);
    dir.write("x.senses", text);
    SenseFile file(dir.file("x.senses"), 3, [&](std::size_t i) { return words[i]; }, 99);
    SenseEntry read;
    EXPECT_EQ(file.read(c.entry, c.word, &read), c.readable);
    // A refused read must leave no senses behind, not even those parsed before the damage.
    EXPECT_EQ(read.senses.empty(), !c.readable);
    std::vector<SenseBrief> briefs;
    ASSERT_TRUE(file.briefs(c.entry, &briefs));
    // Compared with the entries as first written, since the edited text has nothing reliable to
    // say about them.
    EXPECT_EQ(briefsOf(briefs), briefsOf(senseEntries()[c.entry]));
  }
}

// Refused at opening, naming the file and what is wrong with it.
TEST(SenseFile, RefusesADamagedFileOrOneOfAnotherPair) {
  struct Case {
    const char* name;
    std::function<void(std::string*)> edit;
    const char* reason;
  };
  // The strings with an s suffix keep their zero bytes, which a plain literal would lose. In
  // warm's record the last byte, 0x30, is not part of the record: it is the first '0' of the
  // offsets, which follow the section directly. A size of 2 there makes the record reach into the
  // offsets, and a size of 0 leaves 0x3c over after the last entry.
  const Case cases[] = {
      {"empty", [](std::string* text) { text->clear(); }, "not a senses file"},
      {"a file of version 1", replacing("senses 2", "senses 1"),
       "a senses file of another version (\"# quorlex senses 1\", where this quorlex reads \"# quorlex senses 2\"): "
       "make it anew with `quorlex wordnet WNDIR -o PREFIX`"},
      {"no second line", [](std::string* text) { text->erase(text->find('\n') + 1); },
       "its second line is not \"entries N data BYTES words HASH briefs SIZE\""},
      {"a second line without its briefs' size", replacing(" briefs ", " brief "), "its second line is not"},
      {"a bad hash", replacing(" words ", " words x"), "its second line is not"},
      {"other entries", replacing("entries 3", "entries 4"), "made for a thesaurus of 4 entries, not 3"},
      {"another data file", replacing(" data ", " data 1"), "bytes, not "},
      {"other words",
       [](std::string* text) {
         // Writes a consistent file for one changed word, with as many entries and the same data
         // size, so that only the hash of the words can give it away.
         std::vector<SenseEntry> entries = senseEntries();
         entries[2].word = "worm";
         // Reads the size back from the header being replaced; the 6 skips " data ".
         std::size_t dataSize = std::stoul(text->substr(text->find(" data ") + 6));
         *text = senseText(entries, dataSize);
       },
       "made for a thesaurus of other words"},
      {"cut inside its briefs", [](std::string* text) { text->erase(text->find("slang\n\n") + 8); },
       "the file ends inside its briefs"},
      {"usage labels without their end",
       [](std::string* text) {
         std::size_t size = text->find(" briefs ") + 8;
         // Five bytes are too few to reach the empty line that closes the usage labels.
         text->replace(size, text->find('\n', size) - size, "5");
       },
       "its briefs' usage labels have no end"},
      // The records, each its size, then its numbers: cold's 2, 35 * 2, 5 * 2; cop's 2,
      // 20 * 2 + 1, label 0; warm's 1, 30 * 2.
      {"a label past the usage labels", replacing("\x02\x29\x00"s, "\x02\x29\x01"s), "the briefs of entry 2 are damaged"},
      {"a label past its record's end", replacing("\x02\x29\x00"s, "\x01\x29\x00"s),
       "the briefs of entry 2 are damaged"},
      {"a record past the section's end", replacing("\x01\x3c\x30"s, "\x02\x3c\x30"s),
       "the briefs of entry 3 are damaged"},
      {"records past the last entry", replacing("\x01\x3c\x30"s, "\x00\x3c\x30"s),
       "its briefs run on past its 3 entries"},
      {"a count past 32 bits",
       [](std::string* text) {
         std::vector<SenseEntry> entries = senseEntries();
         entries[2].senses[0].count = UINT32_MAX;  // 2 * COUNT: fe ff ff ff 1f
         std::size_t dataSize = std::stoul(text->substr(text->find(" data ") + 6));
         *text = senseText(entries, dataSize);
         // Raising the last byte from 1f to 3f sets one more bit, worth 2^33. Halved, the count
         // becomes 2^33 - 1, which no longer fits in 32 bits although the encoding is well formed.
         replacing("\xff\x1f"s, "\xff\x3f"s)(text);
       },
       "the briefs of entry 3 are damaged"},
      {"a letter in an offset", [](std::string* text) { (*text)[offsetTable(*text) + 4] = 'x'; },
       "offset 1 is damaged"},
      {"a colon in an offset, which would read as ten hundreds",
       [](std::string* text) {
         // An offset takes 11 bytes, ten digits and a newline, so 2 * 11 + 7 is the hundreds digit
         // of the third. ':' follows '9' in ASCII and would count as 10 there, adding 1000. The
         // 2000 letters keep that result inside the file, so only a check of the digit itself can
         // refuse it.
         std::vector<SenseEntry> entries = senseEntries();
         entries[2].senses[0].definition = std::string(2000, 'w');  // so that the offset is inside the file
         std::size_t dataSize = std::stoul(text->substr(text->find(" data ") + 6));
         *text = senseText(entries, dataSize);
         (*text)[offsetTable(*text) + 2 * 11 + 7] = ':';
       },
       "offset 3 is damaged"},
      {"offsets out of order", [](std::string* text) { text->replace(offsetTable(*text) + 11, 10, "0000000001"); },
       "offset 2 is damaged"},
      {"an offset past the end",
       [](std::string* text) { text->replace(offsetTable(*text) + 2 * 11, 10, "0000099999"); }, "offset 3 is damaged"},
      {"cut inside its offsets", [](std::string* text) { text->erase(offsetTable(*text) + 14); },
       "the file ends inside its offsets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture(c.edit);
    try {
      fixture.open();
      // Reached only if opening did not throw, which is the failure this test looks for.
      ADD_FAILURE() << "opened";
    } catch (const ThesaurusError& error) {
      EXPECT_EQ(error.kind(), ThesaurusError::Kind::kFormat);
      EXPECT_EQ(error.path(), fixture.senses);
      // The reason need only contain the expected text, so several cases give just the part that
      // tells them apart.
      EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
    }
  }
}

// A block damaged past the offsets is found only when read: that entry has no senses,
// the others keep theirs.
TEST(SenseFile, ADamagedEntryHasNoSenses) {
  // Claims two meanings where one line follows. The replacement has the same ten characters, so
  // the offsets still point at the right blocks and only cop is hurt.
  Fixture fixture([](std::string* text) { text->replace(text->find("\ncop\t20\t1\n"), 10, "\ncop\t20\t2\n"); });
  Thesaurus th = fixture.open();
  std::vector<Entry> cop = th.lookup("cop");
  ASSERT_EQ(cop.size(), 1u);
  ASSERT_EQ(cop[0].meanings.size(), 1u);
  EXPECT_EQ(cop[0].meanings[0].definition, "");
  // The gloss comes from the thesaurus itself, so the meaning stays usable when its senses are
  // lost.
  EXPECT_EQ(cop[0].meanings[0].gloss, "(noun) policeman");
  EXPECT_EQ(th.lookup("warm")[0].meanings[0].definition, "having warmth");
}

// Each entry's total, read from its block's first line; 0 where that line is another
// word's or damaged, and for every entry of a pair without a senses file.
TEST(SenseFile, TagCountIsEachEntrysTotal) {
  struct Case {
    const char* name;
    std::function<void(std::string*)> edit;
    std::vector<std::uint64_t> counts;  // cold, cop, warm
  } const kCases[] = {
      {"as written", [](std::string*) {}, {49, 20, 30}},
      {"a block of another word", [](std::string* text) { text->replace(text->find("\ncop\t"), 4, "\ncup"); },
       {49, 0, 30}},
      {"a total that is no number", [](std::string* text) { text->replace(text->find("\ncold\t49\t") + 6, 2, "4x"); },
       {0, 20, 30}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture fixture(c.edit);
    Thesaurus th = fixture.open();
    std::vector<std::uint64_t> counts;
    // tagCount goes by entry index, so the counts come in the order of kEntries.
    for (std::size_t i = 0; i < th.size(); ++i) counts.push_back(th.tagCount(i));
    EXPECT_EQ(counts, c.counts);
  }
  TempDir dir;
  Thesaurus bare(exactOptions(testing::writeThesaurus(dir, "th_en_test", "UTF-8", kEntries)));
  EXPECT_EQ(bare.tagCount(0), 0u);
}

TEST(SenseFile, NoneBesideThePairOrOneNamedThatIsMissing) {
  TempDir dir;
  testing::ThesaurusFiles files = testing::writeThesaurus(dir, "th_en_test", "UTF-8", kEntries);
  // No senses path is given and none lies beside the pair: that is no error, and the meanings just
  // have empty fields.
  ThesaurusOptions options = exactOptions(files);
  Thesaurus th(options);
  Meaning meaning = th.lookup("cold")[0].meanings[0];
  EXPECT_EQ(meaning.definition, "");
  EXPECT_TRUE(meaning.examples.empty());
  EXPECT_TRUE(meaning.usage.empty());

  // Naming the file makes it required, so its absence now stops the opening with kNotFound and the
  // named path.
  options.senses = dir.file("none.senses");
  try {
    Thesaurus named(options);
    ADD_FAILURE() << "opened";
  } catch (const ThesaurusError& error) {
    EXPECT_EQ(error.kind(), ThesaurusError::Kind::kNotFound);
    EXPECT_EQ(error.path(), options.senses);
  }
}

}  // namespace
}  // namespace quorlex

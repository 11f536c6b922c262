// The UTF-8 interface: word forms in English, German and Polish with the real Hunspell
// dictionaries and WordNet's irregular forms, a thesaurus in ISO8859-2, the JSON shape,
// errors as values, and the rewrite's rules.
#include "service/thesaurus.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "core/wordvane.h"
#include "runtime/charset.h"
#include "service/entry_json.h"
#include "service/resolver.h"
#include "service/replacements.h"
#include "service/rewrite.h"
#include "service/sense_file.h"
#include "service/tagger.h"
#include "service/thesaurus_impl.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using testing::TempDir;

std::string latin2(const std::string& utf8) {
  std::optional<Converter> converter = Converter::open("UTF-8", "ISO8859-2", Converter::Failure::kReject);
  std::string out;
  EXPECT_TRUE(converter && converter->convert(utf8, &out)) << utf8;
  return out;
}

const Thesaurus& english() {
  static const Thesaurus thesaurus = [] {
    ThesaurusOptions options = ThesaurusOptions::forPrefix(QUORLEX_ENGLISH);
    return Thesaurus(options);
  }();
  return thesaurus;
}

// The pair of these bytes, t.idx and t.dat in `dir`, opened without word forms.
ThesaurusOptions pairWithoutForms(const TempDir& dir, const std::string& idx, const std::string& dat) {
  ThesaurusOptions options;
  options.idx = dir.write("t.idx", idx);
  options.dat = dir.write("t.dat", dat);
  options.forms = false;
  return options;
}

// A small thesaurus whose file name gives its language, in `dir`.
Thesaurus small(const TempDir& dir, const std::string& prefix, const std::string& charset,
                std::vector<testing::Entry> entries, const std::string& dataDir = "") {
  testing::ThesaurusFiles files = testing::writeThesaurus(dir, prefix, charset, std::move(entries));
  ThesaurusOptions options;
  options.idx = files.idx;
  options.dat = files.dat;
  options.dataDir = dataDir;
  return Thesaurus(options);
}

TEST(WordForms, BaseFormsInThreeLanguages) {
  TempDir dir;
  Thesaurus german = small(dir, "th_de_DE_test", "UTF-8",
                           {{"haus", {"(Substantiv)|gebäude"}}, {"kind", {"(Substantiv)|sprössling"}}});
  Thesaurus polish = small(dir, "th_pl_PL_test", "ISO8859-2",
                           {{latin2("dom"), {latin2("(rzecz.)|budynek")}},
                            {latin2("kot"), {latin2("(rzecz.)|kocur")}},
                            {latin2("zrobić"), {latin2("(czas.)|wykonać")}}});
  struct Case {
    const Thesaurus& thesaurus;
    std::string word;
    std::vector<std::string> bases;
  };
  const Case cases[] = {
      {english(), "ran", {"run"}},           {english(), "houses", {"house"}},
      {english(), "children", {"child"}},    {english(), "geese", {"goose"}},
      {english(), "axes", {"ax", "axis"}},   {english(), "copies", {"copy"}},
      {english(), "provided", {"provide"}},  {english(), "licenses", {"license"}},
      {english(), "uses", {"use"}},          // not the entry "us"
      {english(), "makes", {"make"}},        // not "mak"
      {english(), "running", {"running", "run"}},  // an entry itself comes first
      {english(), "Happy", {"happy"}},       {english(), "xyzzys", {}},
      {german, "Häuser", {"haus"}},          {german, "Kinder", {"kind"}},
      {german, "Hauses", {"haus"}},          {polish, "domy", {"dom"}},
      {polish, "kotów", {"kot"}},            {polish, "zrobiłem", {"zrobić"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.thesaurus.baseForms(c.word), c.bases);
  }
  // The ISO8859-2 file answers in UTF-8.
  std::vector<Entry> found = polish.lookup("kotów");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].found, "kot");
  EXPECT_EQ(found[0].meanings[0].synonyms[0].text, "kocur");
  EXPECT_EQ(polish.wordAt(2), "zrobić");
}

TEST(Thesaurus, LookupSaysHowAndSplitsKinds) {
  TempDir dir;
  Thesaurus th = small(dir, "th_en_US_test", "UTF-8",
                       {{"jump", {"(verb)|leap|spring (related term)|fall (antonym)|hop (obsolete)"}},
                        {"jumps", {"(noun)|hops"}}});
  std::vector<Entry> entries = th.lookup("jumps");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].how, How::kExact);  // an entry is never replaced by its base,
  EXPECT_EQ(entries[1].found, "jump");     // only followed by it
  EXPECT_EQ(entries[1].how, How::kForms);
  EXPECT_EQ(th.lookup("jumps", false).size(), 1u);
  entries = th.lookup("JUMPING");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].found, "jump");
  EXPECT_EQ(entries[0].how, How::kForms);
  EXPECT_TRUE(th.lookup("jumping", false).empty());
  std::vector<std::pair<std::string, std::string>> kinds;
  for (const Synonym& s : entries[0].meanings[0].synonyms) kinds.emplace_back(s.text, s.kind);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, std::string>>{
                       {"leap", "synonym"}, {"spring", "related term"}, {"fall", "antonym"}, {"hop", "obsolete"}}));
  nlohmann::json json = nlohmann::json::parse(entriesJson("JUMPING", entries));
  EXPECT_EQ(json["word"], "JUMPING");
  EXPECT_EQ(json["entries"][0]["how"], "forms");
  EXPECT_EQ(json["entries"][0]["meanings"][0]["synonyms"][1]["kind"], "related term");
  EXPECT_EQ(th.prefixRange("ju"), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_EQ(th.prefixRange("jumps"), (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_EQ(th.prefixRange("k"), (std::pair<std::size_t, std::size_t>{2, 2}));
}

// A note is the last " (" to a ')' that ends the synonym, with text before it and in it.
TEST(Thesaurus, SplitsTheNoteAtTheLastOpening) {
  struct Case {
    std::string_view field;
    std::string_view text;
    std::string_view kind;
  };
  static const Case kCases[] = {
      {"spring (related term)", "spring", "related term"},
      {"big (large) (similar term)", "big (large)", "similar term"},
      {"f(x) (generic term)", "f(x)", "generic term"},
      {"a (b) c)", "a (b) c)", ""},      // a ')' after the opening's own
      {"a (b)c)", "a (b)c)", ""},
      {" (b)", " (b)", ""},              // nothing before the opening
      {"ab ()", "ab ()", ""},            // nothing inside it
      {"a (b)", "a", "b"},
      {"a(b)", "a(b)", ""},              // no blank before it
      {"x (y) ((z)", "x (y)", "(z"},     // a '(' in the note is of the note
      {"(b)", "(b)", ""},
      {"plain", "plain", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.field));
    RawSynonym synonym = splitNote(c.field);
    EXPECT_EQ(synonym.text, c.text);
    EXPECT_EQ(synonym.kind, c.kind);
  }
}

// Words are told ASCII and free of capitals eight bytes at a time, the last few by
// overlapping loads: a capital is seen wherever it stands in a word of any length, and
// a word without one is given back as it is.
TEST(LowerUtf8, SeesACapitalAnywhereInAWordOfAnyLength) {
  for (std::size_t size = 1; size <= 20; ++size) {
    std::string word(size, 'z');
    std::string buffer;
    EXPECT_EQ(lowerUtf8(word, &buffer).data(), word.data()) << size;
    for (std::size_t at = 0; at < size; ++at) {
      SCOPED_TRACE(std::to_string(size) + " bytes, a capital at " + std::to_string(at));
      std::string capital = word;
      capital[at] = 'Q';
      std::string expected = word;
      expected[at] = 'q';
      EXPECT_EQ(lowerUtf8(capital), expected);
      EXPECT_EQ(lowerUtf8(capital, &buffer), expected);
    }
  }
}

TEST(Thesaurus, ErrorsNameTheFileAndTheReason) {
  TempDir dir;
  std::string negative = dir.write("neg.idx", "UTF-8\n-1\n");
  std::string empty = dir.write("empty.idx", "UTF-8\n0\n");
  dir.write("neg.dat", "UTF-8\n");
  struct Case {
    std::string idx;
    std::string hunspell;
    ThesaurusError::Kind kind;
  };
  const Case cases[] = {
      {dir.file("missing.idx"), "", ThesaurusError::Kind::kNotFound},
      {dir.path(), "", ThesaurusError::Kind::kSystem},  // a folder
      {negative, "", ThesaurusError::Kind::kFormat},
      {empty, dir.file("nothing"), ThesaurusError::Kind::kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idx);
    ThesaurusOptions options;
    options.idx = c.idx;
    options.dat = dir.file("neg.dat");
    options.hunspell = c.hunspell;
    try {
      ::testing::internal::CaptureStderr();
      Thesaurus th(options);
      ::testing::internal::GetCapturedStderr();
      ADD_FAILURE() << "opened";
    } catch (const ThesaurusError& error) {
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // nothing but the exception
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_NE(std::string(error.what()).find(error.path()), std::string::npos);
    }
  }
}

// Issue 17: a pair that is no thesaurus opened as an empty one, and every word was
// "not found".
TEST(Thesaurus, RefusesFilesThatAreNoThesaurus) {
  const std::string idx = testing::readFile("data/en_small.idx");
  const std::string dat = testing::readFile("data/en_small.dat");
  std::mt19937 random(17);
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>(random()));
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
    const char* named;   // the file refused: "t.idx" or "t.dat"
    std::string reason;  // how the reason begins
  };
  const Case cases[] = {
      {"files swapped", dat, idx, "t.idx",
       "not a thesaurus index: its line 2, \"alone|1\", is not a count of entries"},
      {"the data file for both", dat, dat, "t.idx", "not a thesaurus index: its line 2, \"alone|1\""},
      {"the index for both", idx, idx, "t.dat",
       "not a thesaurus data file: the index puts \"alone\" at byte 6, where it reads \"12\", not the header "
       "\"alone|COUNT\" of that entry"},
      {"the data file of another pair", idx, testing::readFile("data/de_latin1.dat"), "t.dat",
       "not a thesaurus data file: the index puts \"alone\" at byte 6, where it reads \"9-1\""},
      {"a password file", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n", dat,
       "t.idx",
       "not a thesaurus index: its line 2, \"daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/...\", is not a count of "
       "entries"},
      {"prose", "The quick brown fox\njumps over the lazy dog.\n", dat, "t.idx",
       "not a thesaurus index: its first line, \"The quick brown fox\", names no character set"},
      {"an image", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), dat, "t.idx",
       "not a thesaurus index: its first line, \"\\x89PNG\", names no character set"},
      {"random bytes for the index", noise, dat, "t.idx", "not a thesaurus index: "},
      {"random bytes for the data", idx, noise, "t.dat", "not a thesaurus data file: "},
      {"a program for the data", idx, std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), "t.dat",
       "not a thesaurus data file: its first line, \"\\x7FELF\\x02\\x01\\x01\", names no character set"},
      {"an empty index", "", dat, "t.idx", "not a thesaurus index: the file is empty"},
      {"an empty data file", idx, "", "t.dat", "not a thesaurus data file: the file is empty"},
      {"blank lines for a data file", idx, "\n\n\n", "t.dat",
       "not a thesaurus data file: its first line, \"\", names no character set"},
      {"no count line", "UTF-8\n", dat, "t.idx", "not a thesaurus index: it ends before its count line (line 2)"},
      {"a word for the count", "UTF-8\ntwelve\nalone|6\n", dat, "t.idx",
       "not a thesaurus index: its line 2, \"twelve\", is not a count of entries"},
      {"a count and words", "UTF-8\n12 entries\nalone|6\n", dat, "t.idx",
       "not a thesaurus index: its line 2, \"12 entries\", is not a count of entries"},
      {"an empty count line", "UTF-8\n\nalone|6\n", dat, "t.idx", "not a thesaurus index: its line 2, \"\""},
      {"a negative count", "UTF-8\n-1\nalone|6\n", dat, "t.idx",
       "not a thesaurus index: it declares a negative count of entries"},
      {"a count past 32 bits", "UTF-8\n99999999999\nalone|6\n", dat, "t.idx",
       "not a thesaurus index: it declares more entries (99999999999) than it can hold"},
      {"a count and no entries", "UTF-8\n3\n", dat, "t.idx", "not a thesaurus index: it declares 3 entries but holds none"},
      {"a count and an empty line", "UTF-8\n1\n\nalone|6\n", dat, "t.idx",
       "not a thesaurus index: it declares 1 entry but holds none"},
      {"entries without offsets", "UTF-8\n2\nalone\nbig\n", dat, "t.idx",
       "not a thesaurus index: its line 3, \"alone\", is not an entry \"word|offset\""},
      {"an offset that is no number", "UTF-8\n2\nalone|6\nbig|x23\n", dat, "t.idx",
       "not a thesaurus index: its line 4, \"big|x23\", is not an entry \"word|offset\""},
      {"the first entry at another's place", "UTF-8\n2\nalone|23\nbig|23\n", dat, "t.dat",
       "not a thesaurus data file: the index puts \"alone\" at byte 23, where it reads \"big|1\", not the header "
       "\"alone|COUNT\" of that entry"},
      {"the last entry past the end", "UTF-8\n2\nalone|6\nbig|9999\n", dat, "t.dat",
       "not a thesaurus data file: the index puts \"big\" at byte 9999, past its end (" +
           std::to_string(dat.size()) + " bytes)"},
      {"an entry at a meaning line", "UTF-8\n1\nalone|14\n", dat, "t.dat",
       "not a thesaurus data file: the index puts \"alone\" at byte 14, where it reads \"solitary\""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThesaurusOptions options = pairWithoutForms(dir, c.idx, c.dat);
    try {
      Thesaurus th(options);
      ADD_FAILURE() << "opened, with " << th.size() << " entries";
    } catch (const ThesaurusError& error) {
      EXPECT_EQ(error.kind(), ThesaurusError::Kind::kFormat);
      EXPECT_EQ(error.path(), dir.file(c.named));
      EXPECT_EQ(error.reason().substr(0, c.reason.size()), c.reason) << error.reason();
    }
  }
}

// Pairs the world holds, odd as some are, open as before.
TEST(Thesaurus, OpensEveryRealPair) {
  TempDir dir;
  std::filesystem::create_symlink(std::filesystem::absolute("data/en_small.idx"), dir.file("link.idx"));
  std::filesystem::create_symlink(std::filesystem::absolute("data/en_small.dat"), dir.file("link.dat"));
  const std::string cat = "UTF-8\ncat|1\n(noun)|feline\n";
  struct Case {
    const char* name;
    std::string idx;  // the bytes of the index, or a path in data/ or dir
    std::string dat;
    bool paths;
    std::string word;  // found; empty: the thesaurus is empty
  };
  const Case cases[] = {
      {"the small English pair", "data/en_small.idx", "data/en_small.dat", true, "fox"},
      {"ISO8859-1", "data/de_latin1.idx", "data/de_latin1.dat", true, "\xC3\xBC" "ber"},
      {"ISO8859-2", "data/pl_latin2.idx", "data/pl_latin2.dat", true, "\xC5\xBC\xC3\xB3\xC5\x82w"},
      {"a character set iconv does not know", "data/unknown_charset.idx", "data/unknown_charset.dat", true, "cat"},
      {"byte-order marks", "data/bom.idx", "data/bom.dat", true, "caf\xC3\xA9"},
      {"symbolic links", dir.file("link.idx"), dir.file("link.dat"), true, "fox"},
      {"a duplicated entry", "UTF-8\n2\ncat|6\ncat|6\n", cat, false, "cat"},
      {"a word with two entries", "UTF-8\n2\ncat|6\ncat|26\n", cat + "cat|1\n(noun)|tabby\n", false, "cat"},
      {"CRLF lines", "UTF-8\r\n1\r\ncat|7\r\n", "UTF-8\r\ncat|1\r\n(noun)|feline\r\n", false, "cat"},
      {"no final line ends", "UTF-8\n1\ncat|6", cat.substr(0, cat.size() - 1), false, "cat"},
      {"blanks around the count", "UTF-8\n 1 \ncat|6\n", cat, false, "cat"},
      {"a count above the entries", "UTF-8\n5\ncat|6\n", cat, false, "cat"},
      {"a count below the entries", "UTF-8\n1\ncat|6\ndog|6\n", cat, false, "cat"},
      {"no entries", "UTF-8\n0\n", "UTF-8\n", false, ""},
      {"an offset that wraps in 32 bits", "UTF-8\n1\ncat|4294967302\n", cat, false, "cat"},
      {"blanks around the character set", " UTF-8 \n1\ncat|8\n", " UTF-8 \ncat|1\n(noun)|feline\n", false, "cat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThesaurusOptions options;
    options.idx = c.paths ? c.idx : dir.write("t.idx", c.idx);
    options.dat = c.paths ? c.dat : dir.write("t.dat", c.dat);
    options.forms = false;
    try {
      Thesaurus th(options);
      EXPECT_EQ(th.idxPath(), options.idx);
      if (c.word.empty()) {
        EXPECT_EQ(th.size(), 0u);
      } else {
        EXPECT_FALSE(th.lookup(c.word).empty());
      }
    } catch (const ThesaurusError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// A meaning as its gloss and the text of each synonym.
using Record = std::pair<std::string, std::vector<std::string>>;

// The records the core's Lookup gives `word`, leaving out those of lines the data file
// ended before.
std::vector<Record> coreRecords(const Wordvane& core, const std::string& word) {
  mentry* meanings = nullptr;
  int count = core.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  MeaningList owner(core, meanings, count);
  std::vector<Record> records;
  for (int i = 0; i < count; ++i) {
    if (meanings[i].gloss == nullptr) continue;
    records.emplace_back(meanings[i].gloss,
                         std::vector<std::string>(meanings[i].synlist, meanings[i].synlist + meanings[i].nsyn));
  }
  return records;
}

// The records of the meanings of `found`.
std::vector<Record> records(const std::vector<Entry>& found) {
  std::vector<Record> records;
  if (found.empty()) return records;
  for (const Meaning& meaning : found[0].meanings) {
    records.emplace_back(meaning.gloss, std::vector<std::string>());
    for (const Synonym& synonym : meaning.synonyms) records.back().second.push_back(synonym.text);
  }
  return records;
}

// The service finds words by a table of the index's words, which would find what a
// search of an index out of byte order cannot: there it finds exactly what the core's
// lookup finds.
TEST(Thesaurus, FindsWhatTheCoreFindsInAnIndexOutOfOrder) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
  };
  const std::string dat = "UTF-8\nb|1\n(noun)|bee\na|1\n(noun)|ay\nc|1\n(noun)|sea\n";
  const Case cases[] = {
      {"in byte order", "UTF-8\n3\na|21\nb|6\nc|35\n", dat},
      {"out of byte order", "UTF-8\n3\nb|6\na|21\nc|35\n", dat},
      // Bisecting finds the second "b", the table the first.
      {"a word repeated", "UTF-8\n3\nb|6\nb|21\nc|37\n", "UTF-8\nb|1\n(noun)|bee\nb|1\n(noun)|bees\nc|1\n(noun)|sea\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThesaurusOptions options = pairWithoutForms(dir, c.idx, c.dat);
    Thesaurus th(options);
    Wordvane core(options.idx.c_str(), options.dat.c_str());
    for (const char* word : {"a", "b", "c", "d"}) {
      SCOPED_TRACE(word);
      mentry* meanings = nullptr;
      int count = core.Lookup(word, 1, &meanings);
      core.CleanUpAfterLookup(&meanings, count);
      EXPECT_EQ(th.contains(word), count > 0);
      EXPECT_EQ(th.lookup(word, false).empty(), count == 0);
      EXPECT_EQ(records(th.lookup(word, false)), coreRecords(core, word));
    }
  }
}

// Reading an entry's meanings with its briefs finds the block of the senses file that
// briefs() alone finds, in an index out of order or repeating a word too; told the place
// entryPlace() found, it reads the same meanings and briefs as without.
TEST(Thesaurus, ReadsTheBriefsThatBriefsAloneGives) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
    std::vector<std::string> words;  // the index's, in its order
  };
  const std::string dat = "UTF-8\nb|1\n(noun)|bee\na|1\n(noun)|ay\nc|1\n(noun)|sea\n";
  const Case cases[] = {
      {"in byte order", "UTF-8\n3\na|21\nb|6\nc|35\n", dat, {"a", "b", "c"}},
      {"out of byte order", "UTF-8\n3\nb|6\na|21\nc|35\n", dat, {"b", "a", "c"}},
      {"a word repeated", "UTF-8\n3\nb|6\nb|21\nc|37\n",
       "UTF-8\nb|1\n(noun)|bee\nb|1\n(noun)|bees\nc|1\n(noun)|sea\n", {"b", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThesaurusOptions options = pairWithoutForms(dir, c.idx, c.dat);
    SenseFileWriter senses;
    for (std::uint32_t i = 0; i < c.words.size(); ++i) senses.add({c.words[i], 0, {{i + 1, "", {}, {}}}});
    options.senses = dir.write("t.senses", senses.text(c.dat.size()));
    Thesaurus th(options);
    for (const char* word : {"a", "b", "c", "d"}) {
      SCOPED_TRACE(word);
      std::vector<SenseBrief> alone;
      bool found = th.impl().briefs(word, &alone);
      std::vector<SenseBrief> withMeanings{SenseBrief{9, "left from before"}};
      th.impl().visitMeanings(word, [](const RawMeaning&) { return true; }, &withMeanings);
      EXPECT_EQ(found, !withMeanings.empty());
      ASSERT_EQ(withMeanings.size(), alone.size());
      for (std::size_t k = 0; k < alone.size(); ++k) EXPECT_EQ(withMeanings[k].count, alone[k].count);

      auto linesRead = [&th, word](std::vector<SenseBrief>* briefs, std::optional<std::size_t> place) {
        std::vector<std::string> lines;
        th.impl().visitMeanings(word, [&lines](const RawMeaning& raw) { return lines.emplace_back(raw.fields), true; },
                                briefs, place);
        return lines;
      };
      std::vector<SenseBrief> atPlace;
      EXPECT_EQ(linesRead(&atPlace, th.impl().entryPlace(word)), linesRead(nullptr, std::nullopt));
      ASSERT_EQ(atPlace.size(), alone.size());
      for (std::size_t k = 0; k < alone.size(); ++k) EXPECT_EQ(atPlace[k].count, alone[k].count);
    }
  }
}

// The meanings the service reads are the records the core's Lookup builds from the same
// lines, with the label the gloss shows.
TEST(Thesaurus, ReadsTheMeaningsTheCoreReads) {
  TempDir dir;
  const std::string label198(190, 'L');  // with "(" ")": 192 bytes
  const std::string first6(6, 'f');
  const std::string manySynonyms = [] {
    std::string line = "(verb)";
    for (int k = 0; k < 100; ++k) line += "|s" + std::to_string(k);
    return line;
  }();
  struct Case {
    const char* name;
    int count;                        // in the header
    std::string lines;                // the meaning lines after it
    std::vector<std::string> labels;  // of each meaning the service shows
  };
  const Case cases[] = {
      {"labels and synonyms", 2, "(noun)|a|b c\n(adj)|d\n", {"(noun)", "(adj)"}},
      {"no bar: an empty label and one synonym", 1, "lonely\n", {""}},
      {"empty fields", 1, "(noun)||b|\n", {"(noun)"}},
      {"CRLF line ends", 2, "(noun)|a\r\n(adj)|b\r\n", {"(noun)", "(adj)"}},
      {"a NUL ends its line", 2, std::string("(noun)|a\0b|c\n(adj)|d\n", 22), {"(noun)", "(adj)"}},
      {"gloss of 198 bytes keeps its label", 1, "(" + label198 + ")|" + first6 + "\n", {"(" + label198 + ")"}},
      {"gloss of 199 bytes is the first synonym alone", 1, "(" + label198 + ")|" + first6 + "f\n", {""}},
      {"more synonyms than a line usually has", 2, manySynonyms + "\n(noun)|x|y\n", {"(verb)", "(noun)"}},
      {"a long line continues as the next", 2, "(noun)|" + std::string(20000, 'w') + "\n", {"", ""}},
      {"the file ends before the last lines", 3, "(noun)|a\n", {"(noun)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThesaurusOptions options =
        pairWithoutForms(dir, "UTF-8\n1\nw|6\n", "UTF-8\nw|" + std::to_string(c.count) + "\n" + c.lines);
    Thesaurus th(options);
    Wordvane core(options.idx.c_str(), options.dat.c_str());
    std::vector<Entry> found = th.lookup("w", false);
    ASSERT_EQ(found.size(), 1u);
    std::vector<std::string> labels;
    for (const Meaning& meaning : found[0].meanings) labels.push_back(meaning.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(records(found), coreRecords(core, "w"));
  }
}

// Issue 17: a FIFO given as a thesaurus file made the command and the servers wait for
// ever; a device was read as a file.
TEST(Thesaurus, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  const std::string fifo = dir.makeFifo("fifo");
  const std::string idx = "data/en_small.idx";
  const std::string dat = "data/en_small.dat";
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
    std::string named;
    ThesaurusError::Kind kind;
    std::string reason;
    std::string senses = "";
  };
  const Case cases[] = {
      {"a FIFO for the index", fifo, dat, fifo, ThesaurusError::Kind::kFormat,
       "not a thesaurus file: it is a FIFO, not a regular file"},
      {"a FIFO for the data", idx, fifo, fifo, ThesaurusError::Kind::kFormat,
       "not a thesaurus file: it is a FIFO, not a regular file"},
      {"an endless device for the index", "/dev/zero", dat, "/dev/zero", ThesaurusError::Kind::kFormat,
       "not a thesaurus file: it is a character device, not a regular file"},
      {"an empty device for the data", idx, "/dev/null", "/dev/null", ThesaurusError::Kind::kFormat,
       "not a thesaurus file: it is a character device, not a regular file"},
      {"a folder", dir.path(), dat, dir.path(), ThesaurusError::Kind::kSystem, "Is a directory"},
      {"a FIFO for the senses", idx, dat, fifo, ThesaurusError::Kind::kFormat,
       "not a thesaurus file: it is a FIFO, not a regular file", fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThesaurusOptions options;
    options.idx = c.idx;
    options.dat = c.dat;
    options.senses = c.senses;
    options.forms = false;
    testing::expectNoWait(fifo, [&] {
      try {
        Thesaurus th(options);
        ADD_FAILURE() << "opened";
      } catch (const ThesaurusError& error) {
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.path(), c.named);
        EXPECT_EQ(error.reason(), c.reason);
      }
    });
  }
}

TEST(Thesaurus, WithoutADictionaryLookupsStayExact) {
  TempDir dir;
  Thesaurus th = small(dir, "th_xx_XX_test", "UTF-8", {{"kot", {"(n)|kocur"}}});
  EXPECT_FALSE(th.formsAvailable());
  EXPECT_NE(th.formsNote().find("xx_XX"), std::string::npos);
  EXPECT_EQ(th.lookup("Kot").at(0).how, How::kLowerCase);
  EXPECT_TRUE(th.lookup("koty").empty());
}

// The rewrite's rules, each on a line of text at rate 1 with every seed in a range, so
// that a rule that holds only for some draws fails.
TEST(Rewrite, ReadableByDefault) {
  TempDir dir;
  std::string data = dir.path();
  dir.write("stop_en.txt", "# stop words\nthe\ni\nam\n");
  Thesaurus th = small(dir, "th_en_US_rules", "UTF-8",
                       {{"apache", {"(noun)|athapascan"}},
                        {"am", {"(noun)|americium"}},
                        {"good", {"(adj)|evil (antonym)|well (similar term)"}},
                        {"brown", {"(adj)|spectral colour (generic term)"}},
                        {"house", {"(noun)|home"}},
                        {"housekeeping", {"(noun)|homemaking"}},
                        {"i", {"(noun)|iodine"}},
                        {"jump", {"(verb)|leap", "(noun)|bound"}},
                        {"licensor", {"(noun)|licenser"}},
                        {"quick", {"(adj)|fast|speedy", "(adj)|agile"}},
                        {"the", {"(det)|thee"}},
                        {"walk", {"(verb)|zqxv|stroll"}}},
                       data);
  struct Case {
    std::string name;
    std::string text;
    std::string expected;  // the same for every seed
    RewriteOptions options;
  };
  RewriteOptions defaults;
  RewriteOptions names;
  names.names = true;
  RewriteOptions generic;
  generic.generic = true;
  RewriteOptions noStop;
  noStop.stopList = false;
  // Without the tagger the word's form alone decides its part of speech.
  RewriteOptions byForm;
  byForm.pos = false;
  RewriteOptions namesByForm = names;
  namesByForm.pos = false;
  RewriteOptions noStopByForm = noStop;
  noStopByForm.pos = false;
  const Case cases[] = {
      {"stop words stay", "I am the one.", "I am the one.", defaults},
      {"without the stop list", "I am", "Iodine americium", noStopByForm},
      {"a pronoun, and a verb with no verb meaning", "I am", "I am", noStop},
      {"no antonym, no similar term", "good", "good", defaults},
      {"no generic term", "brown", "brown", defaults},
      {"generic terms when asked", "brown", "spectral colour", generic},
      {"inflection kept", "jumps jumped jumping houses", "leaps leaped leaping homes", byForm},
      {"inflection by the tag", "He jumps. We jumped. We are jumping. The houses.",
       "He leaps. We leaped. We are leaping. The homes.", defaults},
      {"the part of speech by the tag", "They jump. A jump.", "They leap. A bound.", defaults},
      {"an unverified form is not made", "walks", "strolls", byForm},
      {"nor by the tag", "He walks.", "He strolls.", defaults},
      // The tagger knows no "licensor", and leaves a word it does not know.
      {"possessive through its stem", "the Licensor's", "the Licenser's", namesByForm},
      {"a tagged possessive through its stem", "the house's roof", "the home's roof", defaults},
      {"contractions stay", "don't", "don't", defaults},
      {"names stay inside sentences", "We use Apache. Apache", "We use Apache. Athapascan", defaults},
      {"names replaced when asked", "We use Apache", "We use Athapascan", names},
      {"capitals kept", "Jumps JUMPS", "Leaps LEAPS", namesByForm},
      {"capitals kept by the tag", "He Jumps.", "He Leaps.", names},
      {"other bytes pass", "\xFF jump\r\n\t-jump-\x80", "\xFF leap\r\n\t-leap-\x80", byForm},
      {"other bytes pass by the tag", "\xFF They jump.\r\n\t-They jump-\x80", "\xFF They leap.\r\n\t-They leap-\x80", defaults},
      // Letters are told eight bytes at a time: the bytes on either side of each range
      // of letters end a word, as does a byte past ASCII, and a word's capitals are
      // counted up to its end, in one block of eight or across two.
      {"the bytes beside the letters end a word", "@jump[ `jump{ jump\x7F", "@leap[ `leap{ leap\x7F", byForm},
      {"a byte past ASCII ends the letters", "jump\xC2\xA0jump", "leap\xC2\xA0leap", byForm},
      {"no capital after the word counted", "JUMP-XY JUMP", "LEAP-XY LEAP", namesByForm},
      {"capitals counted past eight letters", "HOUSEKEEPING Housekeeping HOUSEKEEPINg",
       "HOMEMAKING Homemaking Homemaking", namesByForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
      Rewriter rewriter(th, c.options, Random(seed));
      EXPECT_EQ(rewriter.rewrite(c.text), c.expected) << "seed " << seed;
    }
  }
}

TEST(Rewrite, PiecesGiveTheWholeResult) {
  std::string text =
      "The quick brown fox jumps over the lazy dog. Licensees' copies, provided as-is; "
      "naïve cafés ran—houses\xE2\x80\x99 children.\n";
  RewriteOptions options;
  options.sense = Sense::kAny;
  options.related = true;
  std::string whole = Rewriter(english(), options, Random(5)).rewrite(text);
  for (std::size_t piece : {1, 2, 3, 7}) {
    Rewriter rewriter(english(), options, Random(5));
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += piece) rewriter.write(text.substr(at, piece), &out);
    rewriter.finish(&out);
    EXPECT_EQ(out, whole) << "pieces of " << piece;
  }
  RewriteOptions none;
  none.rate = 0;
  EXPECT_EQ(Rewriter(english(), none, Random(1)).rewrite(text), text);
}

// A word is read again when a piece ends inside it, a word too long to look up goes out
// as it is read, and a sentence is cut where the bytes held reach their bound: pieces cut
// anywhere in these still give the whole text's result.
TEST(Rewrite, PiecesGiveTheWholeResultAtTheLimits) {
  auto letters = [](std::size_t count) {
    std::string word;
    for (std::size_t i = 0; i < count; ++i) word += static_cast<char>('a' + i % 7);
    return word;
  };
  std::string longest;  // words of about the longest looked up, an apostrophe in some
  for (std::size_t size : {254, 255, 256, 257, 300}) {
    longest += "houses " + letters(size) + " jump " + letters(size / 2) + "'" + letters(size - size / 2) +
               "\xE2\x80\x99s quickly. ";
  }
  std::string unending;  // over a megabyte in fewer tokens than a sentence may have
  for (int i = 0; i < 30; ++i) unending += letters(50000) + " houses' jump, ";
  struct Case {
    std::string name;
    std::string text;
    std::string charset;
    bool pos;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {"words about the longest", longest, "", true, {1, 2, 5, 64}},
      {"words about the longest, by form", longest, "", false, {1, 3}},
      {"a sentence past the bytes held", unending, "", true, {7, 4093, 65536}},
      {"Latin-2", latin2("Dvořák's cafés jump; houses' gate's. ") + letters(260) + " houses", "ISO8859-2",
       true, {1, 2, 3}},
      {"EUC-JP", "\xC6\xFC\xCB\xDC houses\xA1\xA2jump \xC6\xFC" + letters(256) + "\xCB\xDC houses.", "EUC-JP",
       true, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RewriteOptions options;
    options.sense = Sense::kAny;
    options.related = true;
    options.charset = c.charset;
    options.pos = c.pos;
    std::string whole = Rewriter(english(), options, Random(5)).rewrite(c.text);
    EXPECT_NE(whole, c.text);
    for (std::size_t piece : c.pieces) {
      Rewriter rewriter(english(), options, Random(5));
      std::string out;
      for (std::size_t at = 0; at < c.text.size(); at += piece) rewriter.write(c.text.substr(at, piece), &out);
      rewriter.finish(&out);
      EXPECT_TRUE(out == whole) << "pieces of " << piece;
    }
  }
}

// The synonyms of `word`'s meanings labelled `label`, in every entry it reaches.
std::set<std::string> synonymsOfPart(const std::string& word, const std::string& label) {
  std::set<std::string> synonyms;
  for (const Entry& entry : english().lookup(word)) {
    for (const Meaning& meaning : entry.meanings) {
      if (meaning.label != label) continue;
      for (const Synonym& synonym : meaning.synonyms) synonyms.insert(synonym.text);
    }
  }
  return synonyms;
}

// True when `replacement` is one of `synonyms` or a form of one: the whole, or, for a
// phrase, the one word of it that differs.
bool formOfOne(const std::string& replacement, const std::set<std::string>& synonyms) {
  if (synonyms.count(replacement) != 0) return true;
  for (const Entry& entry : english().lookup(replacement)) {
    if (synonyms.count(entry.found) != 0) return true;
  }
  for (const std::string& synonym : synonyms) {
    std::size_t head = 0;
    while (head < synonym.size() && head < replacement.size() && synonym[head] == replacement[head]) ++head;
    std::size_t tail = 0;
    while (tail < synonym.size() - head && tail < replacement.size() - head &&
           synonym[synonym.size() - 1 - tail] == replacement[replacement.size() - 1 - tail]) {
      ++tail;
    }
    std::string to = replacement.substr(head, replacement.size() - head - tail);
    bool oneWord = synonym.find(' ') != std::string::npos && to.find(' ') == std::string::npos;
    if (!oneWord) continue;
    for (const Entry& entry : english().lookup(replacement.substr(0, replacement.find(' ')))) {
      if (entry.found == synonym.substr(0, synonym.find(' '))) return true;
    }
    for (const Entry& entry : english().lookup(replacement.substr(replacement.rfind(' ') + 1))) {
      if (entry.found == synonym.substr(synonym.rfind(' ') + 1)) return true;
    }
  }
  return false;
}

// issue 19: in a sentence that makes a word's part of speech plain, the word becomes a
// synonym from its meanings of that part, in its form, or stays.
TEST(Rewrite, KeepsThePartOfSpeechItsSentenceGives) {
  struct Case {
    std::string sentence;
    std::string word;   // the one word replaced: every other is a stop word
    std::string label;  // the label of the meanings it may draw from
  };
  const Case cases[] = {
      {"They copy the houses.", "copy", "(verb)"},
      {"He made a copy of the book.", "copy", "(noun)"},
      {"He copies the houses and runs home.", "copies", "(verb)"},
      {"He copies the houses and runs home.", "runs", "(verb)"},
      {"A brown fox sleeps.", "brown", "(adj)"},
      {"I like the brown of the leaves.", "brown", "(noun)"},
      {"I run fast.", "run", "(verb)"},
      {"I run fast.", "fast", "(adv)"},
      {"It was a long run.", "run", "(noun)"},
      {"She can fly.", "fly", "(verb)"},
      {"There is a fly on the wall.", "fly", "(noun)"},
      {"The dog is running fast.", "running", "(verb)"},
      {"The dog is running fast.", "dog", "(noun)"},
      {"It was cold.", "cold", "(adj)"},
      {"It is a fair offer.", "fair", "(adj)"},
      {"It is a fair offer.", "offer", "(noun)"},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "quick", "(adj)"},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "lazy", "(adj)"},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "houses", "(noun)"},
      {"Make sure that you share it.", "share", "(verb)"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence + " / " + c.word);
    std::string stops;
    for (std::string_view token : splitTokens(c.sentence)) {
      if (token != c.word) stops += lowerUtf8(token) + "\n";
    }
    dir.write("stop.txt", stops);
    RewriteOptions options;
    options.stopFiles = {dir.path() + "/stop.txt"};
    std::set<std::string> synonyms = synonymsOfPart(c.word, c.label);
    std::size_t at = c.sentence.find(c.word);
    std::size_t replaced = 0;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
      std::string out = Rewriter(english(), options, Random(seed)).rewrite(c.sentence);
      std::size_t tail = c.sentence.size() - at - c.word.size();
      ASSERT_GE(out.size(), at + tail) << out;
      ASSERT_EQ(out.substr(0, at), c.sentence.substr(0, at)) << out;
      ASSERT_EQ(out.substr(out.size() - tail), c.sentence.substr(at + c.word.size())) << out;
      std::string replacement = out.substr(at, out.size() - at - tail);
      if (replacement == c.word) continue;
      ++replaced;
      EXPECT_TRUE(formOfOne(lowerUtf8(replacement), synonyms)) << "seed " << seed << ": " << out;
    }
    RecordProperty(c.sentence + " / " + c.word, static_cast<int>(replaced));
  }
}

// The register: a standard rewrite draws from no meaning labelled slang ("babe" is slang
// for an attractive woman), one of any register does.
TEST(Rewrite, TheRegisterLeavesOutSlang) {
  EXPECT_EQ(parseRegister("standard"), Register::kStandard);
  EXPECT_EQ(parseRegister("any"), Register::kAny);
  EXPECT_EQ(parseRegister("slang"), std::nullopt);
  EXPECT_EQ(std::string(registerName(Register::kAny)), "any");
  std::set<std::string> slang;
  std::set<std::string> standard;
  for (const Entry& entry : english().lookup("babe")) {
    for (const Meaning& meaning : entry.meanings) {
      bool isSlang = std::find(meaning.usage.begin(), meaning.usage.end(), "slang") != meaning.usage.end();
      for (const Synonym& synonym : meaning.synonyms) (isSlang ? slang : standard).insert(synonym.text);
    }
  }
  for (const std::string& word : standard) slang.erase(word);
  ASSERT_FALSE(slang.empty());
  for (Register usage : {Register::kStandard, Register::kAny}) {
    SCOPED_TRACE(registerName(usage));
    RewriteOptions options;
    options.sense = Sense::kAny;
    options.usage = usage;
    std::size_t fromSlang = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
      std::string out = Rewriter(english(), options, Random(seed)).rewrite("She is a babe.");
      fromSlang += slang.count(out.substr(9, out.size() - 10));
    }
    EXPECT_EQ(fromSlang != 0, usage == Register::kAny);
  }
}

// issue 17: the C++ defaults are the command's, which find the stop list installed beside
// the English thesaurus.
TEST(Rewrite, ForPrefixTakesTheStopListBesideTheThesaurus) {
  EXPECT_NE(english().stopListPath(), "");
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE(seed);
    std::string out = Rewriter(english(), RewriteOptions(), Random(seed)).rewrite("He was in the house");
    EXPECT_EQ(out.substr(0, 14), "He was in the ");
  }

  TempDir dir;
  dir.write("stop_en.txt", "the\n");
  dir.write("stop_de.txt", "der\n");
  testing::writeThesaurus(dir, "th_en_US_here", "UTF-8", {{"house", {"(noun)|home"}}});
  testing::writeThesaurus(dir, "th_fr_here", "UTF-8", {{"maison", {"(nom)|foyer"}}});
  struct Case {
    std::string prefix;
    std::string dataDir;
  };
  const Case cases[] = {
      {dir.file("th_en_US_here"), dir.path()},  // stop_en.txt serves en_US
      {dir.file("th_fr_here"), ""},             // no stop list of its language
      {"th_en_US_nowhere", "."},                // a bare prefix is in the current folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    if (c.dataDir == ".") {
      EXPECT_EQ(ThesaurusOptions::forPrefix(c.prefix).dataDir,
                std::ifstream("stop_en.txt") ? "." : "");
      continue;
    }
    EXPECT_EQ(ThesaurusOptions::forPrefix(c.prefix).dataDir, c.dataDir);
  }
  Thesaurus here(ThesaurusOptions::forPrefix(dir.file("th_en_US_here")));
  EXPECT_EQ(here.stopListPath(), dir.file("stop_en.txt"));
  EXPECT_EQ(Rewriter(here, RewriteOptions(), Random(1)).rewrite("the house"), "the home");
}

// issue 17: one draw says whether the word is absent, has no candidate, or gives one.
TEST(RandomSynonym, SaysWhatItFound) {
  TempDir dir;
  Thesaurus th = small(dir, "th_en_US_draws", "UTF-8",
                       {{"good", {"(adj)|bad (antonym)"}},
                        {"happy", {"(adj)|glad (similar term)"}},
                        {"jump", {"(verb)|leap"}},
                        {"walk", {"(verb)|zqxv"}}});
  using Outcome = SynonymDraw::Outcome;
  ReplacementOptions strict;
  strict.related = false;
  struct Case {
    std::string word;
    ReplacementOptions options;
    Outcome outcome;
    std::string synonym;
  };
  const Case cases[] = {
      {"xyzzy", {}, Outcome::kAbsent, ""},
      {"good", {}, Outcome::kNoCandidate, ""},          // an antonym is never drawn
      {"happy", strict, Outcome::kNoCandidate, ""},     // nor a similar term when not asked
      {"Happy", ReplacementOptions::forWordAlone(), Outcome::kSynonym, "Glad"},
      {"jumps", {}, Outcome::kSynonym, "leaps"},        // through a base form, inflected
      {"walked", {}, Outcome::kNoCandidate, ""},        // a base form with no checked form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Random random(1);
    SynonymDraw draw = randomSynonym(th, c.word, &random, c.options);
    EXPECT_EQ(draw.outcome, c.outcome);
    EXPECT_EQ(draw.synonym, c.synonym);
    // "absent" is what lookups and base forms find too.
    EXPECT_EQ(c.outcome == Outcome::kAbsent, th.baseForms(c.word).empty());
  }
  Random random(1);
  EXPECT_EQ(randomSynonym(th, "happy", &random).synonym, "glad");  // the word-alone defaults
}

TEST(ReplacementOptions, SenseNamesAndTheWordAloneDefaults) {
  struct Case {
    std::string name;
    std::optional<Sense> sense;
  };
  const Case cases[] = {{"first", Sense::kFirst}, {"any", Sense::kAny},    {"First", std::nullopt},
                        {"", std::nullopt},       {"any ", std::nullopt}, {"most", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseSense(c.name), c.sense);
    if (c.sense) {
      EXPECT_EQ(senseName(*c.sense), c.name);
    }
  }
  ReplacementOptions alone = ReplacementOptions::forWordAlone();
  EXPECT_TRUE(alone.related);
  EXPECT_FALSE(alone.generic);
  EXPECT_EQ(alone.sense, Sense::kAny);
  EXPECT_FALSE(alone.single);
  ReplacementOptions rewrite;
  EXPECT_FALSE(rewrite.related);
  EXPECT_EQ(rewrite.sense, Sense::kFirst);
}

TEST(Thesaurus, ResultsCompareByEveryField) {
  const Entry entry{"run", How::kForms, {Meaning{"(verb)", "(verb) go", {Synonym{"go", "synonym"}}}}};
  struct Case {
    std::string name;
    Entry other;
  };
  auto changed = [&entry](auto change) {
    Entry copy = entry;
    change(&copy);
    return copy;
  };
  const Case cases[] = {
      {"found", changed([](Entry* e) { e->found = "ran"; })},
      {"how", changed([](Entry* e) { e->how = How::kExact; })},
      {"label", changed([](Entry* e) { e->meanings[0].label = "(noun)"; })},
      {"gloss", changed([](Entry* e) { e->meanings[0].gloss = "(verb) went"; })},
      {"synonym text", changed([](Entry* e) { e->meanings[0].synonyms[0].text = "went"; })},
      {"synonym kind", changed([](Entry* e) { e->meanings[0].synonyms[0].kind = "antonym"; })},
      {"one synonym more", changed([](Entry* e) { e->meanings[0].synonyms.push_back({"go", "synonym"}); })},
      {"no meaning", changed([](Entry* e) { e->meanings.clear(); })},
  };
  EXPECT_EQ(entry, Entry(entry));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(entry, c.other);
    EXPECT_FALSE(entry == c.other);
  }
}

using Part = IrregularForms::Part;

// The meanings an inflected word opens on, in the English thesaurus: the part of speech
// the word can have as that form first, whatever the commonest sense of its base.
TEST(Lookup, AFormOpensOnItsPartOfSpeech) {
  struct Case {
    std::string word;
    std::string entry;  // the last entry shown
    PartsOfSpeech first;  // the first meaning's part is one of these
  };
  const Case cases[] = {
      {"ran", "run", {Part::kVerb}},
      {"went", "go", {Part::kVerb}},
      {"presented", "present", {Part::kVerb}},  // its commonest sense is an adjective's
      {"showed", "show", {Part::kVerb}},
      {"running", "run", {Part::kVerb}},
      {"happier", "happy", {Part::kAdjective, Part::kAdverb}},
      {"largest", "large", {Part::kAdjective, Part::kAdverb}},
      {"lighter", "light", {Part::kAdjective, Part::kAdverb}},  // light's commonest is a noun
      {"houses", "house", {Part::kNoun, Part::kVerb}},
      {"runs", "run", {Part::kNoun, Part::kVerb}},
      {"brown", "brown", {Part::kAdjective}},  // no form: the commonest sense
      {"make", "make", {Part::kVerb}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<Entry> entries = english().lookup(c.word);
    ASSERT_FALSE(entries.empty());
    const Entry& entry = entries.back();
    EXPECT_EQ(entry.found, c.entry);
    ASSERT_FALSE(entry.meanings.empty());
    std::optional<Part> part = partNamed(entry.meanings[0].label);
    ASSERT_TRUE(part.has_value()) << entry.meanings[0].label;
    EXPECT_TRUE(c.first.has(*part)) << entry.meanings[0].label;
    // The rest keep the file's order: the same meanings as the entry alone shows.
    std::vector<Entry> alone = english().lookup(c.entry, false);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(std::is_permutation(entry.meanings.begin(), entry.meanings.end(), alone[0].meanings.begin(),
                                    alone[0].meanings.end()));
  }
  // "ran": every verb meaning before the first noun, the verbs as the file has them.
  const std::vector<Meaning> run = english().lookup("ran").at(0).meanings;
  auto firstNoun = std::find_if(run.begin(), run.end(), [](const Meaning& m) { return m.label == "(noun)"; });
  EXPECT_TRUE(std::all_of(firstNoun, run.end(), [](const Meaning& m) { return m.label == "(noun)"; }));
  EXPECT_EQ(run[0].definition, "move fast by using one's feet, with one foot off the ground at any given time");
}

// An inflected form that is an entry shows its own entry, then those of its bases.
TEST(Lookup, AFormThatIsAnEntryIsFollowedByItsBases) {
  struct Case {
    std::string word;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"made", {"made", "make"}},       {"lighter", {"lighter", "light"}},
      {"running", {"running", "run"}},  {"left", {"left", "leave"}},
      {"found", {"found", "find"}},     {"better", {"better", "good", "well"}},
      {"happy", {"happy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<Entry> entries = english().lookup(c.word);
    std::vector<std::string> found;
    for (const Entry& entry : entries) found.push_back(entry.found);
    EXPECT_EQ(found, c.entries);
    EXPECT_EQ(entries.at(0).how, How::kExact);
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i].how, How::kForms);
    std::vector<Entry> exact = english().lookup(c.word, false);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0], entries[0]);
  }
}

// What each rule and exception list says of a form's part of speech.
TEST(WordForms, PartsOfSpeechFromTheMorphology) {
  const WordForms& forms = *english().impl().forms();
  struct Case {
    std::string word;
    std::string base;
    PartsOfSpeech parts;
  };
  const Case cases[] = {
      {"ran", "run", {Part::kVerb}},                          // verb.exc
      {"geese", "goose", {Part::kNoun}},                      // noun.exc
      {"better", "well", {Part::kAdjective, Part::kAdverb}},  // adj.exc and adv.exc
      {"happier", "happy", {Part::kAdjective}},               // adj.exc alone
      {"hoping", "hope", {Part::kVerb}},
      {"jumped", "jump", {Part::kVerb}},
      {"faster", "fast", {Part::kAdjective, Part::kAdverb}},
      {"largest", "large", {Part::kAdjective, Part::kAdverb}},
      {"houses", "house", {Part::kNoun, Part::kVerb}},
      {"boxes", "box", {Part::kNoun, Part::kVerb}},  // "-xes" a noun's, "-es" a verb's
      {"firemen", "fireman", {Part::kNoun}},
      {"dog's", "dog", {Part::kNoun}},
      {"happy", "happy", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_TRUE(forms.partsOf(c.word, c.base) == c.parts);
  }
}

TEST(WordForms, PartsOfSpeechByName) {
  struct Case {
    std::string name;
    std::optional<Part> part;
  };
  const Case cases[] = {
      {"(noun)", Part::kNoun},     {"(verb)", Part::kVerb},      {"(adj)", Part::kAdjective},
      {"(adv)", Part::kAdverb},    {"ADJ", Part::kAdjective},    {"(Substantiv)", Part::kNoun},
      {"(rzecz.)", Part::kNoun},   {"(czas.)", Part::kVerb},     {"(przym.)", Part::kAdjective},
      {"(przysłówek)", std::nullopt}, {"(przysł.)", Part::kAdverb}, {"noun", Part::kNoun},
      {"(präp)", std::nullopt},    {"", std::nullopt},           {"(", std::nullopt},
      {"()", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(partNamed(c.name), c.part);
  }
}

// The rules' bases are asked for in the rules' order, each once however many rules give
// it, after the irregular ones, until one is an entry.
TEST(WordForms, BaseFormsAskEachCandidateOnce) {
  const WordForms& forms = *english().impl().forms();
  struct Case {
    std::string word;
    std::string entry;  // the one candidate taken for an entry
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"uses", "", {"use", "us"}},     // "-s" and "-es" both give "use", "-ses" and "-es" "us"
      {"uses", "us", {"use", "us"}},
      {"uses", "use", {"use"}},
      {"boxes", "", {"boxe", "box"}},
      {"hoping", "", {"hope", "hop"}},
      {"dog's", "", {"dog'", "dog"}},
      {"es", "", {"e"}},               // no rule takes a whole word
      {"s", "", {}},
      {"ran", "", {"run"}},            // irregular, and no rule's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + " " + c.entry);
    std::vector<std::string> asked;
    std::vector<std::string> bases = forms.baseForms(c.word, [&](const std::string& candidate) {
      asked.push_back(candidate);
      return candidate == c.entry;
    });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(bases, c.entry.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.entry});
  }
}

// Hunspell's answers are kept and, past a bound, forgotten: the forms come out the same
// asked again, before and after thousands of other words.
TEST(WordForms, InflectsAlikeAskedAgain) {
  const WordForms& forms = *english().impl().forms();
  struct Case {
    std::string synonym;
    std::string word;
    std::string base;
    std::optional<std::string> form;
  };
  const Case cases[] = {
      {"leap", "jumped", "jump", "leaped"},    {"stop", "running", "run", "stopping"},
      {"home", "houses", "house", "homes"},    {"happy", "faster", "fast", "happier"},
      {"xyzzy", "jumped", "jump", std::nullopt},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.synonym + " round " + std::to_string(round));
      EXPECT_EQ(forms.inflect(c.synonym, c.word, c.base), c.form);
    }
    for (int i = 0; i < 20000; ++i) forms.inflect("zq" + std::to_string(round * 20000 + i), "jumped", "jump");
  }
}

// Another language takes a form's part of speech from Hunspell's "po:" fields where its
// dictionary has them; Debian's have none, and their thesauri keep the file's order.
TEST(Lookup, AnotherLanguageOrdersByHunspellsAnalysis) {
  TempDir dir;
  dir.write("po.aff", "SET UTF-8\nSFX E Y 1\nSFX E 0 en .\n");
  dir.write("po.dic", "2\nlauf/E po:verb\nhaus/E po:noun\n");
  testing::ThesaurusFiles files = testing::writeThesaurus(
      dir, "th_de_DE_po", "UTF-8",
      {{"lauf", {"(Substantiv)|Rennen", "(Verb)|rennen"}}, {"haus", {"(Verb)|hausen", "(Substantiv)|Gebäude"}}});
  ThesaurusOptions options;
  options.idx = files.idx;
  options.dat = files.dat;
  options.hunspell = dir.file("po");
  Thesaurus th(options);
  EXPECT_EQ(th.lookup("laufen").at(0).meanings.at(0).label, "(Verb)");
  EXPECT_EQ(th.lookup("hausen").at(0).meanings.at(0).label, "(Substantiv)");
  EXPECT_EQ(th.lookup("lauf").at(0).meanings.at(0).label, "(Substantiv)");  // no form: the file's order
  options.hunspell = "/usr/share/hunspell/de_DE";
  Thesaurus debian(options);
  EXPECT_EQ(debian.lookup("Häuser").at(0).meanings.at(0).label, "(Verb)");
}

// The one order lookups, base forms and the rewrite follow, with what each way came through.
TEST(Resolver, GivesTheWaysInLookupOrder) {
  TempDir dir;
  Thesaurus german = small(dir, "th_de_DE_ways", "UTF-8", {{"haus", {"(Substantiv)|gebäude"}}});
  struct Way {
    std::string entry;
    How how;
    std::string base;
    Inflection inflection;
    bool operator==(const Way& o) const {
      return entry == o.entry && how == o.how && base == o.base && inflection == o.inflection;
    }
  };
  struct Case {
    const Thesaurus& thesaurus;
    std::string word;
    std::vector<Way> ways;
  };
  const Case cases[] = {
      {english(), "happy", {{"happy", How::kExact, "", Inflection::kNone}}},
      {english(), "Happy", {{"happy", How::kLowerCase, "", Inflection::kNone}}},
      {english(), "ran", {{"run", How::kForms, "run", Inflection::kPast}}},
      {english(), "axes",
       {{"ax", How::kForms, "ax", Inflection::kPlural}, {"axis", How::kForms, "axis", Inflection::kPlural}}},
      {english(), "running",
       {{"running", How::kExact, "", Inflection::kNone}, {"run", How::kForms, "run", Inflection::kGerund}}},
      {german, "Häuser", {{"haus", How::kForms, "haus", Inflection::kOther}}},
      {english(), "xyzzys", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<Way> ways;
    resolve(c.thesaurus.impl(), c.word, true, [&ways](const Resolved& r) {
      ways.push_back({r.entry, r.how, r.base, r.inflection});
      return true;
    });
    EXPECT_EQ(ways, c.ways);
    std::vector<std::string> bases;
    for (const Way& way : ways) bases.push_back(way.entry);
    EXPECT_EQ(c.thesaurus.baseForms(c.word), bases);
  }
  // Stopped after the first way, and without forms, it gives no more.
  int shown = 0;
  resolve(english().impl(), "running", true, [&shown](const Resolved&) { return ++shown, false; });
  EXPECT_EQ(shown, 1);
  resolve(english().impl(), "ran", false, [](const Resolved&) {
    ADD_FAILURE() << "a base form without forms";
    return true;
  });
}

// A chooser remembers the entries it has read: the words that reach an entry again, in
// another form or part of speech, get what a chooser that never read it gives.
TEST(Chooser, RememberedEntriesGiveWhatAFreshReadGives) {
  const std::optional<WordClass> kClasses[] = {std::nullopt, WordClass::kNoun, WordClass::kVerb,
                                               WordClass::kAdjective, WordClass::kAdverb};
  auto candidatesOf = [](const Chooser& chooser, std::string_view word, std::optional<WordClass> wordClass) {
    Candidates candidates;
    chooser.candidatesOf(word, &candidates, true, wordClass);
    std::vector<std::string> listed;
    candidates.forEach(chooser.forms(), [&](std::size_t meaning, std::string_view synonym) {
      listed.push_back(std::to_string(meaning) + " " + std::string(synonym));
    });
    return listed;
  };
  ReplacementOptions anySense;
  anySense.sense = Sense::kAny;
  for (const ReplacementOptions& options : {ReplacementOptions{}, anySense}) {
    Chooser remembering(english(), options, &Tagger::shared());
    for (int pass = 0; pass < 2; ++pass) {
      for (const char* word : {"run", "runs", "ran", "running", "copy", "copies", "brown", "fast", "quiet"}) {
        for (std::optional<WordClass> wordClass : kClasses) {
          SCOPED_TRACE(std::string(word) + " " + (wordClass ? wordClassName(*wordClass) : "any") + " pass " +
                       std::to_string(pass));
          Chooser fresh(english(), options, &Tagger::shared());
          EXPECT_EQ(candidatesOf(remembering, word, wordClass), candidatesOf(fresh, word, wordClass));
        }
      }
    }
  }
}

// A tagged word's synonyms take the form the tagger's corpus has under the word's tag:
// the irregular one where the rules' regular one is another word ("leaded") or none
// ("taked"), the past tense or the participle as the word is.
TEST(Chooser, InflectsAsTheTagInItsSentenceSays) {
  struct Case {
    const char* word;
    const char* tag;  // empty: untagged
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"ran", "VBD", {"led", "went"}, {"leaded", "gone"}},
      {"led", "VBD", {"took"}, {"taken"}},
      {"led", "VBN", {"taken"}, {"took"}},
      {"ran", "", {}, {"went", "gone"}},
  };
  ReplacementOptions options;
  options.sense = Sense::kAny;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.tag);
    std::string_view tag = c.tag;
    Chooser chooser(english(), options, tag.empty() ? nullptr : &Tagger::shared());
    Candidates candidates;
    chooser.candidatesOf(c.word, &candidates, true, WordClass::kVerb, tag);
    std::set<std::string> forms;
    candidates.forEach(chooser.forms(), [&](std::size_t, std::string_view form) { forms.emplace(form); });
    ASSERT_FALSE(forms.empty());
    for (const std::string& form : c.present) EXPECT_EQ(forms.count(form), 1u) << form;
    for (const std::string& form : c.absent) EXPECT_EQ(forms.count(form), 0u) << form;
  }
}

// A word that is an entry of its own and a form of another weighs the two by the part of
// speech the tagger gives it: an inflected verb is a form of its base ("found" as a past
// tense is "find"'s); a plural noun draws from the commoner of the two ("minutes" from
// "minute", "means" from itself). Without a part of speech the word's own entry holds. A
// past tense with no other base than itself ("put") draws its own verbs in the tag's form.
TEST(Chooser, WeighsAWordsOwnEntryAgainstItsBase) {
  struct Case {
    const char* word;
    std::optional<WordClass> wordClass;
    const char* tag;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"found", WordClass::kVerb, "VBD", {"discovered", "detected"}, {"established", "set up", "launched"}},
      {"found", WordClass::kVerb, "VBP", {"establish", "set up"}, {"discovered"}},
      {"found", std::nullopt, "", {"establish", "set up"}, {"discovered"}},
      {"minutes", WordClass::kNoun, "NNS", {"moments"}, {"transactions", "proceedings"}},
      {"means", WordClass::kNoun, "NNS", {"agency"}, {"mean values"}},
      // A past tense or participle spelled as its base still takes its tag's form.
      {"put", WordClass::kVerb, "VBD", {"posed", "laid", "arranged", "set"}, {"pose", "lay", "arrange"}},
      {"shut", WordClass::kVerb, "VBN", {"closed"}, {"close"}},
      {"put", WordClass::kVerb, "VBP", {"pose", "lay", "arrange"}, {"posed", "laid", "arranged"}},
  };
  ReplacementOptions options;
  options.sense = Sense::kAny;
  Chooser chooser(english(), options, &Tagger::shared());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.tag);
    Candidates candidates;
    chooser.candidatesOf(c.word, &candidates, true, c.wordClass, c.tag);
    std::set<std::string> forms;
    candidates.forEach(chooser.forms(), [&](std::size_t, std::string_view form) { forms.emplace(form); });
    for (const std::string& form : c.present) EXPECT_EQ(forms.count(form), 1u) << form;
    for (const std::string& form : c.absent) EXPECT_EQ(forms.count(form), 0u) << form;
  }
  // With the commonest sense alone, a past tense whose base's commonest meaning has no
  // synonym is left as it is rather than replaced from its own entry ("fell": cut down).
  Chooser first(english(), ReplacementOptions{}, &Tagger::shared());
  Candidates fell;
  first.candidatesOf("fell", &fell, true, WordClass::kVerb, "VBD");
  EXPECT_TRUE(fell.empty());
}

// With the first sense alone, a part of speech draws from its first meaning of a register
// the options allow: a slang one first leaves the next of its part, and only that, to a
// standard rewrite; without a part of speech, the first allowed meaning of any.
TEST(Chooser, TheFirstSenseIsTheFirstOfARegisterAllowed) {
  TempDir dir;
  testing::ThesaurusFiles files = testing::writeThesaurus(
      dir, "th_en_test", "UTF-8",
      {{"cop", {"(noun)|bull|fuzz", "(noun)|policeman", "(noun)|officer", "(verb)|nab", "(verb)|grab",
                "(verb)|take"}}});
  SenseFileWriter senses;
  senses.add({"cop", 0,
              {{0, "", {}, {"slang"}}, {0, "", {}, {}}, {0, "", {}, {}}, {0, "", {}, {"slang"}}, {0, "", {}, {}},
               {0, "", {}, {}}}});
  dir.write("th_en_test.senses", senses.text(testing::readFile(files.dat).size()));
  ThesaurusOptions thesaurusOptions;
  thesaurusOptions.idx = files.idx;
  thesaurusOptions.dat = files.dat;
  thesaurusOptions.forms = false;
  Thesaurus th(thesaurusOptions);
  struct Case {
    Register usage;
    std::optional<WordClass> wordClass;
    std::set<std::string> synonyms;
  };
  const Case cases[] = {
      {Register::kStandard, WordClass::kNoun, {"policeman"}},
      {Register::kStandard, WordClass::kVerb, {"grab"}},
      {Register::kStandard, std::nullopt, {"policeman"}},
      {Register::kAny, WordClass::kNoun, {"bull", "fuzz"}},
      {Register::kAny, WordClass::kVerb, {"nab"}},
      {Register::kAny, std::nullopt, {"bull", "fuzz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(registerName(c.usage)) + (c.wordClass ? " tagged" : ""));
    ReplacementOptions options;
    options.usage = c.usage;
    // The entry is read for a verb first and kept, as a rewrite keeps it for every part
    // of speech.
    Chooser chooser(th, options);
    Candidates verb;
    chooser.candidatesOf("cop", &verb, false, WordClass::kVerb);
    Candidates candidates;
    chooser.candidatesOf("cop", &candidates, false, c.wordClass);
    std::set<std::string> synonyms;
    candidates.forEach(nullptr, [&](std::size_t, std::string_view synonym) { synonyms.emplace(synonym); });
    EXPECT_EQ(synonyms, c.synonyms);
  }
}

// A candidate's synonyms, and the forms made of them, lie in its own bytes: in the value
// while they fit, else in a block of its own. A copy or a move keeps every one, however
// many, when the original is cleared or made anew.
TEST(Candidates, CopiesAndMovesKeepTheSynonymsAndForms) {
  auto listed = [](Candidates& candidates, const WordForms* forms) {
    std::vector<std::string> list;
    candidates.forEach(forms, [&](std::size_t meaning, std::string_view synonym) {
      list.push_back(std::to_string(meaning) + " " + std::string(synonym));
    });
    return list;
  };
  struct Case {
    const char* name;
    std::size_t meanings;
    std::size_t synonyms;  // in each meaning
  };
  const Case cases[] = {
      {"a few, in the value", 1, 3},
      {"more than the value holds", 1, 40},
      {"many meanings", 12, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Candidates original;
    for (std::size_t m = 0; m < c.meanings; ++m) {
      original.startMeaning();
      for (std::size_t k = 0; k < c.synonyms; ++k) original.addSynonym("synonym " + std::to_string(m * 100 + k));
    }
    original.finish();
    std::vector<std::string> expected = listed(original, nullptr);
    ASSERT_EQ(expected.size(), c.meanings * c.synonyms);
    Candidates copy(original);
    std::size_t counted = original.memoryUse();
    original.clear();
    original.startMeaning();
    original.addSynonym("another");
    EXPECT_EQ(listed(copy, nullptr), expected);
    EXPECT_EQ(copy.memoryUse(), counted);
    Candidates moved(std::move(copy));
    EXPECT_EQ(listed(moved, nullptr), expected);
    copy = moved;
    moved = std::move(original);
    EXPECT_EQ(listed(copy, nullptr), expected);
    EXPECT_EQ(listed(moved, nullptr), std::vector<std::string>{"0 another"});
  }
  // An inflected word's forms, made by the first listing, and those of every meaning.
  ReplacementOptions anySense;
  anySense.sense = Sense::kAny;
  Chooser chooser(english(), anySense, &Tagger::shared());
  Candidates runs;
  chooser.candidatesOf("runs", &runs, true, WordClass::kVerb, "VBZ");
  std::vector<std::string> forms = listed(runs, chooser.forms());
  ASSERT_GT(forms.size(), 20u);
  Candidates copy(runs);
  runs.clear();
  EXPECT_EQ(listed(copy, chooser.forms()), forms);
  Candidates moved(std::move(copy));
  EXPECT_EQ(listed(moved, chooser.forms()), forms);
}

// The language server's quick fixes: every candidate the rewrite could draw, in order.
TEST(Replacements, FollowTheRewritesForms) {
  ReplacementOptions options;
  options.sense = Sense::kAny;  // happy's first meaning has similar terms alone
  ReplacementFinder finder(english(), options);
  struct Case {
    const char* word;
    const char* expected;  // among the replacements; null: none at all
  };
  static const Case kCases[] = {
      {"jumps", "leaps"},
      {"Jumped", "Leaped"},
      {"HAPPY", "FELICITOUS"},
      {"the", nullptr},
      {"qwzxv", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    std::vector<Replacement> found = finder.replacementsFor(c.word, 10, 50);
    if (c.expected == nullptr) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    bool seen = false;
    for (const Replacement& r : found) {
      seen = seen || r.text == c.expected;
      EXPECT_NE(r.kind, "antonym");
      EXPECT_NE(r.text.find(' '), 0u);
    }
    EXPECT_TRUE(seen) << found.size() << " replacements";
  }
  EXPECT_LE(finder.replacementsFor("run", 2, 5).size(), 5u);
}

TEST(Replacements, ListEveryCandidateTheRewriteDraws) {
  ReplacementOptions options = ReplacementOptions::forWordAlone();
  ReplacementFinder finder(english(), options);
  for (const char* word : {"jumps", "Jumped", "HAPPY", "houses", "quickly", "bigger"}) {
    SCOPED_TRACE(word);
    std::vector<Replacement> found = finder.replacementsFor(word, 1000, 1000);
    ASSERT_FALSE(found.empty());
    // Synonyms proper come before every other kind.
    auto firstOther = std::find_if(found.begin(), found.end(),
                                   [](const Replacement& r) { return r.kind != kPlainSynonym; });
    EXPECT_TRUE(std::all_of(firstOther, found.end(),
                            [](const Replacement& r) { return r.kind != kPlainSynonym; }));
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      Random random(seed);
      SynonymDraw draw = randomSynonym(english(), word, &random, options);
      if (draw.outcome != SynonymDraw::Outcome::kSynonym || draw.synonym == word) continue;
      EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                              [&](const Replacement& r) { return r.text == draw.synonym; }))
          << draw.synonym;
    }
  }
}

TEST(Replacements, PossessivesAndLabels) {
  ReplacementFinder finder(english(), ReplacementOptions::forWordAlone());
  std::vector<Replacement> dogs = finder.replacementsFor("Dog\xE2\x80\x99s", 10, 50);
  ASSERT_FALSE(dogs.empty());
  for (const Replacement& r : dogs) {
    EXPECT_EQ(r.text.substr(r.text.size() - 4), "\xE2\x80\x99s") << r.text;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(r.text[0]))) << r.text;
  }
  EXPECT_TRUE(finder.replacementsFor("the's", 10, 50).empty()) << "a stop word's possessive";
  std::vector<Replacement> verbs = finder.replacementsFor("dog", 10, 50, WordClass::kVerb);
  ASSERT_FALSE(verbs.empty());
  EXPECT_NE(verbs.front().text, finder.replacementsFor("dog", 10, 50).front().text);
  EXPECT_TRUE(finder.replacementsFor("dog", 10, 50, WordClass::kAdverb).empty()) << "no such meaning";
}

}  // namespace
}  // namespace quorlex

// The UTF-8 interface: word forms in English, German and Polish with the real Hunspell
// dictionaries and WordNet's irregular forms, a thesaurus in ISO8859-2, the JSON shape,
// errors as values, and the rewrite's rules.
#include "service/thesaurus.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "runtime/charset.h"
#include "service/entry_json.h"
#include "service/rewrite.h"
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
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].how, How::kExact);  // an entry is never replaced by its base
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

TEST(Thesaurus, ErrorsNameTheFileAndTheReason) {
  TempDir dir;
  std::string negative = dir.write("neg.idx", "UTF-8\n-1\n");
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
      {negative.substr(0, negative.size() - 4) + ".dat", dir.file("nothing"), ThesaurusError::Kind::kNotFound},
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
  const Case cases[] = {
      {"stop words stay", "I am the one.", "I am the one.", defaults},
      {"without the stop list", "I am", "Iodine americium", noStop},
      {"no antonym, no similar term", "good", "good", defaults},
      {"no generic term", "brown", "brown", defaults},
      {"generic terms when asked", "brown", "spectral colour", generic},
      {"inflection kept", "jumps jumped jumping houses", "leaps leaped leaping homes", defaults},
      {"an unverified form is not made", "walks", "strolls", defaults},
      {"possessive through its stem", "the Licensor's", "the Licenser's", names},
      {"contractions stay", "don't", "don't", defaults},
      {"names stay inside sentences", "We use Apache. Apache", "We use Apache. Athapascan", defaults},
      {"names replaced when asked", "We use Apache", "We use Athapascan", names},
      {"capitals kept", "Jumps JUMPS", "Leaps LEAPS", names},
      {"other bytes pass", "\xFF jump\r\n\t-jump-\x80", "\xFF leap\r\n\t-leap-\x80", defaults},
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

}  // namespace
}  // namespace quorlex

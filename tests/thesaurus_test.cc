// The UTF-8 interface: word forms in English, German and Polish with the real Hunspell
// dictionaries and WordNet's irregular forms, a thesaurus in ISO8859-2, the JSON shape,
// errors as values, and the rewrite's rules.
#include "service/thesaurus.h"

#include <fstream>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "runtime/charset.h"
#include "service/entry_json.h"
#include "service/resolver.h"
#include "service/rewrite.h"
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
    std::string from = synonym.substr(head, synonym.size() - head - tail);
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

}  // namespace
}  // namespace quorlex

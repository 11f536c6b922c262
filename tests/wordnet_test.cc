#include "tools/wordnet.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/wordvane.h"
#include "service/thesaurus.h"
#include "tests/testing/temp_dir.h"
#include "service/check.h"
#include "tools/index_builder.h"

namespace quorlex::tools {
namespace {

using quorlex::testing::readFile;
using quorlex::testing::TempDir;

// A few synsets of each part with the pointers the builder follows (hypernym "@",
// instance hypernym "@i", similar-to "&", antonym "!" both lexical and semantic, usage
// domain ";u" of a synset and of one word) and one it ignores ("~"), behind licence
// lines that begin with spaces as WordNet's do; glosses with examples, an attribution,
// a quotation after a colon and two after a comma; tag counts that put a verb before a
// noun and an adverb's second sense first, with a line whose number the index lacks.
struct FakeWordNet {
  std::string data_noun =
      "  1 licence text 00000999 n\n"
      "00000100 05 n 03 dog 0 domestic_dog 0 Canis_familiaris 0 003 @ 00000200 n 0000 ! 00000300 n 0102 "
      "~ 00000300 n 0000 | a domesticated canid; \"the dog barked all night\"  \n"
      "00000200 05 n 01 canine 0 000 | a canid\n"
      "00000300 05 n 02 cat 0 true_cat 0 003 @i 00000200 n 0000 @ 00000200 n 0000 ;u 00000600 n 0201 | a feline\n"
      "00000400 05 n 01 Dog 0 000 | a word with nothing beside it\n"
      "00000500 05 n 01 slang 0 000 | informal language\n"
      "00000600 05 n 02 trade_name 0 brand_name 0 000 | a name given to a product\n";
  std::string data_verb =
      "00000100 38 v 01 dog 0 002 @ 00000200 v 0000 ;u 00000500 n 0000 01 + 02 00 | go after; "
      "\"the dogs dogged the deer\"; \"she dogged him\"- A. Writer\n"
      "00000200 38 v 01 follow 0 000 02 + 02 00 + 08 01 | come after\n";
  std::string data_adj =
      "00000100 00 a 01 happy 0 002 & 00000200 s 0000 ! 00000300 a 0101 | feeling joy\n"
      "00000200 00 s 02 glad(p) 0 felicitous 0 001 & 00000100 a 0000 | pleased, \"glad tidings\", \"a glad cry\"\n"
      "00000300 00 a 02 unhappy 0 sad(a) 0 002 ! 00000100 a 0101 ! 00000400 a 0000 | not happy: \"a sad face\"\n"
      "00000400 00 a 01 merry(ip) 0 000 | cheerful\n";
  std::string data_adv =
      "00000100 02 r 02 happily 0 merrily 0 000 | in a happy way\n"
      "00000200 02 r 02 gladly 0 happily 0 000 | eagerly; willingly; \"I'd gladly help\"\n";
  std::string index_noun =
      "  1 licence text\n"
      "canis_familiaris n 1 1 @ 1 0 00000100  \n"
      "cat n 1 1 @i 1 0 00000300  \n"
      "dog n 2 3 @ ! ~ 2 1 00000100 00000400  \n"
      "domestic_dog n 1 2 @ ~ 1 0 00000100  \n"
      "true_cat n 1 1 @i 1 0 00000300  \n";
  std::string index_verb =
      "dog v 1 1 @ 1 0 00000100  \n"
      "follow v 1 0 1 0 00000200  \n";
  std::string index_adj =
      "felicitous a 1 1 & 1 0 00000200  \n"
      "glad a 1 1 & 1 0 00000200  \n"
      "happy a 1 2 ! & 1 1 00000100  \n"
      "merry a 1 0 1 0 00000400  \n"
      "sad a 1 1 ! 1 0 00000300  \n"
      "unhappy a 1 1 ! 1 0 00000300  \n";
  std::string index_adv =
      "gladly r 1 0 1 0 00000200  \n"
      "happily r 2 0 2 0 00000100 00000200  \n";
  std::string cntlist =
      "dog%1:05:00:: 1 2\n"
      "dog%1:05:01:: 2 7\n"  // the second noun sense, which gives "dog" no meaning line
      "dog%2:38:00:: 1 5\n"
      "happily%4:02:01:: 2 3\n"
      "happily%4:02:00:: 2 1\n"   // its key names the first sense; the number decides
      "happily%4:02:05:: 3 50\n"  // a number the index lacks
      "glad%5:00:00:pleased:00 1 4\n";

  void write(const TempDir& dir) const {
    dir.write("data.noun", data_noun);
    dir.write("data.verb", data_verb);
    dir.write("data.adj", data_adj);
    dir.write("data.adv", data_adv);
    dir.write("index.noun", index_noun);
    dir.write("index.verb", index_verb);
    dir.write("index.adj", index_adj);
    dir.write("index.adv", index_adv);
    dir.write("cntlist.rev", cntlist);
  }
};

// The most tagged senses first, then the others in noun, verb, adj, adv order, each
// part in index order; a synset's other words in its own spelling, then generic,
// similar and antonym terms, each once; the second sense of "dog" (alone in its
// synset) and the whole of "follow" and "merry" are left out.
const char kExpectedData[] =
    "UTF-8\n"
    "canis familiaris|1\n"
    "(noun)|dog|domestic dog|canine (generic term)\n"
    "cat|1\n"
    "(noun)|true cat|canine (generic term)\n"
    "dog|2\n"
    "(verb)|follow (generic term)\n"
    "(noun)|domestic dog|Canis familiaris|canine (generic term)|true cat (antonym)\n"
    "domestic dog|1\n"
    "(noun)|dog|Canis familiaris|canine (generic term)\n"
    "felicitous|1\n"
    "(adj)|glad|happy (similar term)\n"
    "glad|1\n"
    "(adj)|felicitous|happy (similar term)\n"
    "gladly|1\n"
    "(adv)|happily\n"
    "happily|2\n"
    "(adv)|gladly\n"
    "(adv)|merrily\n"
    "happy|1\n"
    "(adj)|glad (similar term)|felicitous (similar term)|unhappy (antonym)\n"
    "sad|1\n"
    "(adj)|unhappy|merry (antonym)\n"
    "true cat|1\n"
    "(noun)|cat|canine (generic term)\n"
    "unhappy|1\n"
    "(adj)|sad|happy (antonym)|merry (antonym)\n";

TEST(WordNet, BuildsOneEntryPerLemmaFromEverySense) {
  TempDir wordnet;
  FakeWordNet().write(wordnet);
  TempDir out;
  std::string error;
  ASSERT_EQ(buildFromWordNet(wordnet.path(), out.file("en"), WordNetOptions{}, &error), Status::kOk) << error;

  EXPECT_EQ(readFile(out.file("en.dat")), kExpectedData);
  std::string index;
  ASSERT_EQ(buildIndex(out.file("en.dat"), &index, &error), Status::kOk) << error;
  EXPECT_EQ(readFile(out.file("en.idx")), index);
  CheckReport report = checkPair(out.file("en.idx"), out.file("en.dat"));
  EXPECT_TRUE(report.problems.empty()) << report.summary;
}

// What `run` writes on stderr.
template <typename Run>
std::string stderrOf(const TempDir& dir, Run run) {
  std::string log = dir.file("stderr.log");
  int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(logFd, 0);
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  dup2(logFd, STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(logFd);
  return readFile(log);
}

Thesaurus openBuilt(const std::string& prefix) {
  ThesaurusOptions options = ThesaurusOptions::forPrefix(prefix);
  options.forms = false;
  return Thesaurus(options);
}

// Each meaning's definition, examples and usage labels come from its own synset, after
// the meanings are reordered: the senses file follows the data file's order.
TEST(WordNet, WritesWhatEachMeaningMeans) {
  TempDir wordnet;
  FakeWordNet().write(wordnet);
  TempDir out;
  std::string error;
  ASSERT_EQ(buildFromWordNet(wordnet.path(), out.file("en"), WordNetOptions{}, &error), Status::kOk) << error;
  Thesaurus th = openBuilt(out.file("en"));
  struct Case {
    const char* word;
    std::size_t meaning;
    const char* label;
    std::string definition;
    std::vector<std::string> examples;
    std::vector<std::string> usage;
  };
  const Case cases[] = {
      {"dog", 0, "(verb)", "go after", {"the dogs dogged the deer", "she dogged him - A. Writer"}, {"slang"}},
      {"dog", 1, "(noun)", "a domesticated canid", {"the dog barked all night"}, {}},
      {"cat", 0, "(noun)", "a feline", {}, {}},  // the usage domain is true cat's word alone
      {"true cat", 0, "(noun)", "a feline", {}, {"trade name"}},
      {"sad", 0, "(adj)", "not happy", {"a sad face"}, {}},
      {"happily", 0, "(adv)", "eagerly; willingly", {"I'd gladly help"}, {}},
      {"happily", 1, "(adv)", "in a happy way", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.meaning));
    std::vector<Entry> found = th.lookup(c.word);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_GT(found[0].meanings.size(), c.meaning);
    const Meaning& meaning = found[0].meanings[c.meaning];
    EXPECT_EQ(meaning.label, c.label);
    EXPECT_EQ(meaning.definition, c.definition);
    EXPECT_EQ(meaning.examples, c.examples);
    EXPECT_EQ(meaning.usage, c.usage);
  }
  // Every sense's tags count toward the word's total, those without a meaning line too,
  // a number the index lacks not at all.
  std::string senses = readFile(out.file("en.senses"));
  std::string header = "# quorlex senses 2\nentries 12 data " + std::to_string(sizeof kExpectedData - 1);
  EXPECT_EQ(senses.rfind(header + " words ", 0), 0u);
  EXPECT_NE(senses.find("\ndog\t14\t2\n5\tslang\tgo after\t"), std::string::npos);
  EXPECT_NE(senses.find("\nhappily\t4\t2\n4\t\teagerly; willingly\t"), std::string::npos);
  EXPECT_NE(senses.find("\nglad\t4\t1\n4\t\tpleased\tglad tidings\ta glad cry\n"), std::string::npos);
}

TEST(WordNet, WithoutTagCountsKeepsWordNetsOrder) {
  TempDir wordnet;
  FakeWordNet().write(wordnet);
  std::filesystem::remove(wordnet.file("cntlist.rev"));
  TempDir out;
  std::string error;
  Status status = Status::kFileError;
  std::string note = stderrOf(out, [&] {
    status = buildFromWordNet(wordnet.path(), out.file("en"), WordNetOptions{}, &error);
  });
  ASSERT_EQ(status, Status::kOk) << error;
  EXPECT_EQ(note, "quorlex: " + wordnet.file("cntlist.rev") +
                      ": no sense tag counts, so meanings are in WordNet's order\n");
  std::string data = readFile(out.file("en.dat"));
  EXPECT_NE(data.find("dog|2\n(noun)|domestic dog|Canis familiaris|canine (generic term)|true cat (antonym)\n"
                      "(verb)|follow (generic term)\n"),
            std::string::npos);
  std::vector<Entry> dog = openBuilt(out.file("en")).lookup("dog");
  ASSERT_EQ(dog.size(), 1u);
  ASSERT_EQ(dog[0].meanings.size(), 2u);
  EXPECT_EQ(dog[0].meanings[0].definition, "a domesticated canid");
  EXPECT_EQ(dog[0].meanings[1].definition, "go after");
}

TEST(WordNet, FailsOnMissingOrMalformedFiles) {
  struct Case {
    const char* name;
    std::string FakeWordNet::*file;
    const char* fileName;
    std::string contents;
    std::string error;  // after "WNDIR/FILE"
  };
  const Case cases[] = {
      {"missing data file", &FakeWordNet::data_verb, "data.verb", "", ": No such file or directory"},
      {"missing index file", &FakeWordNet::index_adv, "index.adv", "", ": No such file or directory"},
      {"synset without words", &FakeWordNet::data_noun, "data.noun", "00000100 05 n 00 000 | nothing\n",
       ":1: malformed synset line"},
      {"words cut short", &FakeWordNet::data_noun, "data.noun", "00000100 05 n 02 dog 0\n",
       ":1: synset line ends inside its words"},
      {"bad pointer", &FakeWordNet::data_adv, "data.adv",
       "  1 licence\n00000100 02 r 01 well 0 001 ! 00000100 q 0000 | w\n", ":2: malformed pointer 1"},
      {"pointer to nothing", &FakeWordNet::data_verb, "data.verb",
       "00000100 38 v 01 dog 0 001 @ 00000500 v 0000 | go\n", ":1: pointer to a missing synset or word (500)"},
      {"pointer to a missing word", &FakeWordNet::data_verb, "data.verb",
       "00000100 38 v 01 dog 0 001 @ 00000100 v 0102 | go\n", ":1: pointer to a missing synset or word (100)"},
      {"index line cut short", &FakeWordNet::index_verb, "index.verb", "dog v 2 1 @ 2 0 00000100\n",
       ":1: index line ends inside its senses"},
      {"sense of no synset", &FakeWordNet::index_verb, "index.verb", "dog v 1 0 1 0 00000150\n",
       ":1: sense 150 is not a synset of "},
      {"tag count line without a count", &FakeWordNet::cntlist, "cntlist.rev", "dog%1:05:00:: 1 2\ndog%2:38:00:: 1\n",
       ":2: not a sense count line (KEY NUMBER COUNT)"},
      {"tag count of no part", &FakeWordNet::cntlist, "cntlist.rev", "dog%7:05:00:: 1 2\n",
       ":1: not a sense count line (KEY NUMBER COUNT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir wordnet;
    FakeWordNet files;
    files.*c.file = c.contents;
    files.write(wordnet);
    if (c.contents.empty()) std::filesystem::remove(wordnet.file(c.fileName));
    TempDir out;
    std::string error;
    EXPECT_EQ(buildFromWordNet(wordnet.path(), out.file("en"), WordNetOptions{}, &error), Status::kFileError);
    EXPECT_EQ(error.rfind(wordnet.file(c.fileName) + c.error, 0), 0u) << error;
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
  }
}

TEST(WordNet, FailsOnAMissingOutputFolder) {
  TempDir wordnet;
  FakeWordNet().write(wordnet);
  std::string error;
  EXPECT_EQ(buildFromWordNet(wordnet.path(), wordnet.file("no/en"), WordNetOptions{}, &error),
            Status::kFileError);
  EXPECT_EQ(error, wordnet.file("no") + ": No such file or directory");
}

// Progress goes to a terminal only: stderr is first a pseudo-terminal, then a file.
TEST(WordNet, ShowsProgressOnATerminalOnly) {
  TempDir wordnet;
  FakeWordNet().write(wordnet);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string log = wordnet.file("stderr.log");
  int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(logFd, 0);
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  std::string error;
  dup2(slave, STDERR_FILENO);
  Status onTerminal = buildFromWordNet(wordnet.path(), wordnet.file("a"), WordNetOptions{true}, &error);
  dup2(logFd, STDERR_FILENO);
  Status onFile = buildFromWordNet(wordnet.path(), wordnet.file("b"), WordNetOptions{true}, &error);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(logFd);
  close(slave);

  EXPECT_EQ(onTerminal, Status::kOk);
  EXPECT_EQ(onFile, Status::kOk);
  std::string shown;
  fcntl(master, F_SETFL, O_NONBLOCK);
  char chunk[4096];
  for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;) {
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  close(master);
  EXPECT_NE(shown.find("wordnet: reading data.noun"), std::string::npos) << shown;
  EXPECT_NE(shown.find("wordnet: reading index.adv 100%"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K");  // the line is cleared at the end
  EXPECT_EQ(readFile(log), "");
}

// Whether one of the meanings of `word` labelled `label` lists `synonym`.
bool hasSynonym(const Wordvane& th, const std::string& word, const std::string& label,
                const std::string& synonym) {
  mentry* list = nullptr;
  int n = th.Lookup(word.c_str(), static_cast<int>(word.size()), &list);
  bool found = false;
  for (int i = 0; i < n && !found; ++i) {
    if (std::string(list[i].gloss).rfind(label + " ", 0) != 0) continue;
    for (int k = 0; k < list[i].nsyn && !found; ++k) found = list[i].synlist[k] == synonym;
  }
  th.CleanUpAfterLookup(&list, n);
  return found;
}

// The English thesaurus from the WordNet the build is configured with (Debian's
// wordnet-base). Without it this test fails: a silent skip would hide its absence.
TEST(RealWordNet, BuildsAnEnglishThesaurusThatPassesCheck) {
  TempDir out;
  std::string error;
  ASSERT_EQ(buildFromWordNet(QUORLEX_WORDNET_DIR, out.file("en"), WordNetOptions{}, &error), Status::kOk)
      << error;

  CheckReport report = checkPair(out.file("en.idx"), out.file("en.dat"));
  EXPECT_TRUE(report.problems.empty())
      << report.summary << "\n" << (report.problems.empty() ? "" : report.problems.front());
  std::string index = readFile(out.file("en.idx"));
  EXPECT_EQ(index.rfind("UTF-8\n", 0), 0u);
  EXPECT_GT(std::atol(index.c_str() + 6), 100000);

  Wordvane th(out.file("en.idx").c_str(), out.file("en.dat").c_str());
  struct Case {
    const char* word;
    const char* label;
    const char* synonym;
  };
  static const Case cases[] = {
      {"happy", "(adj)", "glad"},
      {"happy", "(adj)", "unhappy (antonym)"},
      {"happy", "(adj)", "blissful (similar term)"},
      {"dog", "(noun)", "Canis familiaris"},
      {"dog", "(noun)", "canine (generic term)"},
      {"dog", "(verb)", "chase"},
      {"hot dog", "(noun)", "frankfurter"},
      {"quickly", "(adv)", "rapidly"},
      {"galore", "(adj)", "abundant (similar term)"},  // "galore(ip)" in the database
      {"einstein", "(noun)", "physicist (generic term)"},  // an instance hypernym
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.label + " " + c.synonym);
    EXPECT_TRUE(hasSynonym(th, c.word, c.label, c.synonym));
  }
  EXPECT_FALSE(hasSynonym(th, "Dog", "(noun)", "canine (generic term)"));  // entries are lower case
}

// The English thesaurus of this build, made from QUORLEX_WORDNET_DIR with the default
// options, as the test above makes it.
const std::string kEnglish = QUORLEX_ENGLISH;

TEST(RealWordNet, PutsTheCommonestSenseFirst) {
  // Word forms from the PREFIX.forms built beside it: "ran" is found under "run".
  Thesaurus th(ThesaurusOptions::forPrefix(kEnglish));
  struct Case {
    const char* word;
    const char* found;
    const char* label;  // of the first meaning
  };
  static const Case cases[] = {
      {"ran", "run", "(verb)"},    {"brown", "brown", "(adj)"}, {"cold", "cold", "(adj)"},
      {"good", "good", "(adj)"},   {"fast", "fast", "(adj)"},   {"make", "make", "(verb)"},
      {"light", "light", "(noun)"},  // a noun sense is light's commonest, though adjectives total more than one
      {"present", "present", "(adj)"},  // verbs total more, but one adjective sense leads
      {"show", "show", "(verb)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<Entry> found = th.lookup(c.word);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].found, c.found);
    ASSERT_FALSE(found[0].meanings.empty());
    EXPECT_EQ(found[0].meanings[0].label, c.label);
  }
  std::vector<Entry> ran = th.lookup("ran");
  ASSERT_FALSE(ran.empty());
  EXPECT_EQ(ran[0].meanings[0].definition,
            "move fast by using one's feet, with one foot off the ground at any given time");
}

// The gloss of the synset at `offset` in WordNet's data.PART, as the file has it.
std::string glossInWordNet(const std::string& part, const std::string& offset) {
  std::string data = readFile(std::string(QUORLEX_WORDNET_DIR) + "/data." + part);
  std::size_t line = data.find("\n" + offset + " ");
  if (line == std::string::npos) return "";
  std::size_t end = data.find('\n', line + 1);
  std::size_t bar = data.find("| ", line);
  return bar < end ? data.substr(bar + 2, end - bar - 2) : "";
}

TEST(RealWordNet, DefinitionsAreTheGlossesOfTheirSynsets) {
  Thesaurus th = openBuilt(kEnglish);
  struct Case {
    const char* word;
    std::size_t meaning;
    const char* part;
    const char* offset;
    std::vector<std::string> usage;
  };
  static const Case cases[] = {
      {"run", 0, "verb", "01926329", {}},
      {"abide", 0, "verb", "02637202", {"archaism"}},
      {"cop", 0, "noun", "09879144", {"colloquialism"}},
      {"advil", 0, "noun", "03556281", {"trade name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<Entry> found = th.lookup(c.word);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_GT(found[0].meanings.size(), c.meaning);
    const Meaning& meaning = found[0].meanings[c.meaning];
    std::string gloss = glossInWordNet(c.part, c.offset);
    ASSERT_FALSE(meaning.definition.empty());
    EXPECT_EQ(gloss.rfind(meaning.definition, 0), 0u) << gloss;
    std::string rebuilt = meaning.definition;
    for (const std::string& example : meaning.examples) rebuilt += "; \"" + example + "\"";
    EXPECT_EQ(rebuilt, gloss.substr(0, gloss.find_last_not_of(' ') + 1));
    EXPECT_EQ(meaning.usage, c.usage);
  }
}

// Each (entry, meaning line) of the data file, with the definition the senses file
// gives it, sorted.
std::vector<std::string> meaningsWithDefinitions(const std::string& prefix) {
  Thesaurus th = openBuilt(prefix);
  std::vector<std::string> all;
  for (std::size_t i = 0; i < th.size(); ++i) {
    std::string word = th.wordAt(i);
    for (const Entry& entry : th.lookup(word, false)) {
      for (const Meaning& meaning : entry.meanings) {
        std::string line = word + "|" + meaning.label;
        for (const Synonym& synonym : meaning.synonyms) line += "|" + synonym.text + "/" + synonym.kind;
        all.push_back(line + "=" + meaning.definition);
      }
    }
  }
  std::sort(all.begin(), all.end());
  return all;
}

// The tag counts change the order of meanings and nothing else: the same entries, the
// same meaning lines, each with the same definition.
TEST(RealWordNet, TagCountsChangeOnlyTheOrder) {
  TempDir withoutCounts;
  for (const auto& file : std::filesystem::directory_iterator(QUORLEX_WORDNET_DIR)) {
    if (file.path().filename() != "cntlist.rev") {
      std::filesystem::create_symlink(file.path(), withoutCounts.file(file.path().filename().string()));
    }
  }
  TempDir out;
  std::string error;
  ASSERT_EQ(buildFromWordNet(withoutCounts.path(), out.file("en"), WordNetOptions{}, &error), Status::kOk)
      << error;
  std::string ordered = readFile(kEnglish + ".dat");
  std::string unordered = readFile(out.file("en.dat"));
  EXPECT_NE(ordered, unordered);
  EXPECT_EQ(ordered.size(), unordered.size());
  EXPECT_EQ(meaningsWithDefinitions(kEnglish), meaningsWithDefinitions(out.file("en")));
}

}  // namespace
}  // namespace quorlex::tools

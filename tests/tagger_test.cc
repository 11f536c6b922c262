// The part-of-speech tagger, on the model and WordNet the system has installed
// (liblingua-en-tagger-perl and wordnet-base, both in scripts/deps.sh).
#include "service/tagger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

const Tagger& tagger() {
  static const Tagger loaded{TaggerOptions{}};
  return loaded;
}

class TaggerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tagger().ready()) << tagger().error(); }
};

std::vector<std::string_view> tokensOf(const std::vector<std::string>& words) {
  return std::vector<std::string_view>(words.begin(), words.end());
}

char letterOf(WordClass wordClass) { return "nvaro"[static_cast<int>(wordClass)]; }

// The hand-tagged sample: measured at 94% of its 329 content words (nouns 99%, verbs
// 92%, adjectives 91%, adverbs 79%), 99% of those not marked unsure, 38 unsure; the floors
// sit a little below, so that a change for the worse shows.
TEST_F(TaggerTest, HandTaggedSample) {
  std::ifstream in("data/pos_sample.txt");
  ASSERT_TRUE(in) << "tests/data/pos_sample.txt";
  std::map<char, int> total, right;
  int content = 0, contentRight = 0, unsure = 0, sure = 0, sureRight = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words;
    std::string gold;
    std::istringstream fields(line);
    for (std::string token; fields >> token;) {
      std::size_t slash = token.rfind('/');
      ASSERT_NE(slash, std::string::npos) << token;
      words.push_back(token.substr(0, slash));
      gold += token.substr(slash + 1);
    }
    ASSERT_EQ(words.size(), gold.size()) << line;
    std::vector<TokenTag> tags = tagger().tag(tokensOf(words));
    ASSERT_EQ(tags.size(), words.size()) << line;
    for (std::size_t i = 0; i < words.size(); ++i) {
      char guess = letterOf(tags[i].wordClass);
      ++total[gold[i]];
      right[gold[i]] += guess == gold[i];
      if (gold[i] == 'o') continue;
      ++content;
      contentRight += guess == gold[i];
      if (tags[i].unsure) {
        ++unsure;
      } else {
        ++sure;
        sureRight += guess == gold[i];
      }
    }
  }
  struct Floor {
    char wordClass;
    double accuracy;
  };
  static const Floor kFloors[] = {{'n', 0.96}, {'v', 0.89}, {'a', 0.87}, {'r', 0.75},
                                  {'o', 0.98}};
  for (const Floor& floor : kFloors) {
    SCOPED_TRACE(std::string(1, floor.wordClass));
    ASSERT_GT(total[floor.wordClass], 0);
    EXPECT_GE(static_cast<double>(right[floor.wordClass]) / total[floor.wordClass],
              floor.accuracy);
  }
  EXPECT_GE(content, 300);
  EXPECT_GE(static_cast<double>(contentRight) / content, 0.92);
  EXPECT_GE(static_cast<double>(sureRight) / sure, 0.97);
  EXPECT_LE(unsure, content / 6);
}

// Where the context decides the part of speech: each word gets the class the sentence
// gives it, sure of it where the model can be; where it cannot, it may only be unsure,
// never wrong and sure.
TEST_F(TaggerTest, ContextDecides) {
  struct Case {
    const char* text;
    const char* word;
    WordClass wordClass;
    bool sure;  // must also be sure
  };
  static const Case kCases[] = {
      {"They copy the houses", "copy", WordClass::kVerb, true},
      {"a copy of the book", "copy", WordClass::kNoun, true},
      {"a brown fox", "brown", WordClass::kAdjective, true},
      {"the brown of the leaves", "brown", WordClass::kNoun, false},
      {"the brown of the leaves", "leaves", WordClass::kNoun, false},
      {"I run fast", "run", WordClass::kVerb, true},
      {"I run fast", "fast", WordClass::kAdverb, false},
      {"a long run", "run", WordClass::kNoun, false},
      {"she can fly", "fly", WordClass::kVerb, true},
      {"a fly on the wall", "fly", WordClass::kNoun, true},
      {"He copies the houses and runs home.", "copies", WordClass::kVerb, true},
      {"He copies the houses and runs home.", "houses", WordClass::kNoun, true},
      {"He copies the houses and runs home.", "runs", WordClass::kVerb, false},
      {"He copies the houses and runs home.", "home", WordClass::kAdverb, false},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "quick",
       WordClass::kAdjective, true},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "brown",
       WordClass::kAdjective, true},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "jumps",
       WordClass::kVerb, false},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "lazy",
       WordClass::kAdjective, true},
      {"The quick brown fox jumps over the lazy dog and copies the houses.", "copies",
       WordClass::kVerb, false},
      {"The dog is running fast.", "running", WordClass::kVerb, true},
      {"The dog is running fast.", "fast", WordClass::kAdverb, false},
      {"it was cold", "cold", WordClass::kAdjective, true},
      {"a fair offer", "fair", WordClass::kAdjective, true},
      {"a fair offer", "offer", WordClass::kNoun, true},
      {"Close the door.", "door", WordClass::kNoun, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.word);
    std::vector<std::string_view> tokens = splitTokens(c.text);
    std::vector<TokenTag> tags = tagger().tag(tokens);
    ASSERT_EQ(tags.size(), tokens.size());
    std::size_t i = 0;
    while (i < tokens.size() && tokens[i] != c.word) ++i;
    ASSERT_LT(i, tokens.size());
    if (c.sure) {
      EXPECT_FALSE(tags[i].unsure) << tags[i].confidence;
    }
    if (!tags[i].unsure) {
      EXPECT_EQ(tags[i].wordClass, c.wordClass) << tags[i].fine;
      EXPECT_GE(tags[i].confidence, kSureFrom);
    }
  }
}

// Penn tags, contractions as one token with the tag of their head, punctuation and
// numbers as "other", and an abbreviation whose period ends no sentence.
TEST_F(TaggerTest, FineTags) {
  struct Case {
    const char* text;
    const char* tags;
  };
  static const Case kCases[] = {
      {"He copies the houses.", "PRP VBZ DT NNS ."},
      {"They don't know it, but he's here.", "PRP VBP VB PRP , CC PRP RB ."},
      {"We can't go.", "PRP MD VB ."},
      {"It cost 3.5 dollars (or more).", "PRP VBD CD NNS -LRB- CC JJR ."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string got;
    for (const TokenTag& t : tagger().tag(splitTokens(c.text))) {
      got += (got.empty() ? "" : " ") + std::string(t.fine);
      if (t.fine == "CD" || t.fine == "." || t.fine == "PRP") {
        EXPECT_EQ(t.wordClass, WordClass::kOther) << t.fine;
      }
    }
    EXPECT_EQ(got, c.tags);
  }
  TagStream stream(tagger());
  EXPECT_FALSE(stream.add("Mr"));
  EXPECT_FALSE(stream.add("."));
  EXPECT_FALSE(stream.add("Smith"));
  EXPECT_TRUE(stream.add("."));
  ASSERT_EQ(stream.sentence().size(), 4u);
  EXPECT_EQ(stream.sentence()[0].fine, "NNP");
}

TEST(SplitTokens, CutsAsTheRewrite) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  static const Case kCases[] = {
      {"He copies the houses.", {"He", "copies", "the", "houses", "."}},
      {"don't 'quoted' rock'n'roll", {"don't", "'", "quoted", "'", "rock'n'roll"}},
      {"a program--to make", {"a", "program", "--", "to", "make"}},
      {"wish), that 3.5 kg", {"wish", "),", "that", "3.5", "kg"}},
      {"Licensor\xE2\x80\x99s caf\xC3\xA9", {"Licensor\xE2\x80\x99s", "caf\xC3\xA9"}},
      {"  \n\t ", {}},
      {"\xFF" "bad", {"\xFF", "bad"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string_view> got = splitTokens(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.tokens);
  }
}

// A sentence that never ends is cut into pieces of kMaxSentenceTokens, each tagged in
// turn, so that no lattice grows with the input; the cut keeps the words around it right.
TEST_F(TaggerTest, LongSentenceIsCut) {
  std::vector<std::string> words;
  for (int i = 0; i < 19999; ++i) {
    for (const char* w : {"the", "dog", "copies", "the", "houses", "and"}) words.push_back(w);
  }
  TagStream stream(tagger());
  std::size_t tagged = 0;
  int sentences = 0;
  for (const std::string& w : words) {
    if (!stream.add(w)) continue;
    ++sentences;
    ASSERT_EQ(stream.sentence().size(), kMaxSentenceTokens);
    for (const TokenTag& t : stream.sentence()) {
      std::string_view word = words[tagged++];
      if (word == "houses" || word == "dog") {
        EXPECT_EQ(t.wordClass, WordClass::kNoun);
      }
      if (word == "the") {
        EXPECT_EQ(t.fine, "DT");
      }
    }
  }
  EXPECT_TRUE(stream.finish());
  tagged += stream.sentence().size();
  EXPECT_EQ(tagged, words.size());
  EXPECT_EQ(sentences, static_cast<int>(words.size() / kMaxSentenceTokens));
  EXPECT_FALSE(stream.finish());
}

// A sentence of the most units a cut lets in: every token a contraction of two, the
// first of each spelling looked up and the rest found in the stream's table of words,
// one too long for that table (more than 15 bytes) looked up each time.
TEST_F(TaggerTest, LongSentenceOfContractionsIsCut) {
  const std::vector<std::pair<std::string, std::string_view>> kWords = {
      {"isn't", "VBZ"}, {"couldn't", "MD"}, {"Internationalist's", "NN"}};
  TagStream stream(tagger());
  std::size_t added = 0;
  int sentences = 0;
  for (int i = 0; i < 3; ++i) {
    for (std::size_t t = 0; t < kMaxSentenceTokens; ++t) {
      bool ends = stream.add(kWords[added++ % kWords.size()].first);
      ASSERT_EQ(ends, t + 1 == kMaxSentenceTokens) << "token " << t;
    }
    ++sentences;
    const std::vector<TokenTag>& tags = stream.sentence();
    ASSERT_EQ(tags.size(), kMaxSentenceTokens);
    for (std::size_t t = 0; t < tags.size(); ++t) {
      const auto& [word, fine] = kWords[(added - kMaxSentenceTokens + t) % kWords.size()];
      EXPECT_EQ(tags[t].fine, fine) << word << " at " << t;
    }
  }
  EXPECT_EQ(sentences, 3);
  EXPECT_FALSE(stream.finish());
}

// A stream keeps nothing of a token's bytes once add() returns: a caller may give each
// token in one buffer, written over after each call, and the tags are the whole text's.
TEST_F(TaggerTest, TokensNeedNotOutliveTheirAdd) {
  const std::string text =
      "The quick brown fox jumps over the lazy dog and copies the houses. He runs home, fast! "
      "She said that the old man's boat isn't there";
  const std::vector<std::string_view> tokens = splitTokens(text);
  const std::vector<TokenTag> expected = tagger().tag(tokens);
  TagStream stream(tagger());
  std::vector<TokenTag> got;
  std::string buffer;
  for (std::string_view token : tokens) {
    buffer.assign(token);
    if (stream.add(buffer)) got.insert(got.end(), stream.sentence().begin(), stream.sentence().end());
    buffer.assign(buffer.size(), '#');
  }
  if (stream.finish()) got.insert(got.end(), stream.sentence().begin(), stream.sentence().end());
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t t = 0; t < got.size(); ++t) {
    EXPECT_EQ(got[t].fine, expected[t].fine) << tokens[t];
    EXPECT_EQ(got[t].confidence, expected[t].confidence) << tokens[t];
  }
}

// A stream remembers the words it has seen, in a table of bounded size: a sentence is
// tagged alike by a fresh stream and by one that has passed through more words than its
// table holds, the sentence's own words among them, so that slots were taken over.
TEST_F(TaggerTest, TagsDoNotDependOnWhatCameBefore) {
  const std::vector<std::string> sentence = {"He", "copies", "the", "houses", "and", "Mr", ".",
                                             "Smith", "'s", "dog", "isn't", "quiet", "."};
  auto tagsOf = [&](TagStream* stream) {
    std::vector<TokenTag> tags;
    for (const std::string& w : sentence) {
      if (stream->add(w)) tags.insert(tags.end(), stream->sentence().begin(), stream->sentence().end());
    }
    return tags;
  };
  TagStream fresh(tagger());
  const std::vector<TokenTag> expected = tagsOf(&fresh);
  ASSERT_EQ(expected.size(), sentence.size());

  TagStream stream(tagger());
  for (int i = 0; i < 40000; ++i) {
    // Made-up words of letters alone ("qzab" ...), each a new one, ten to a sentence.
    std::string word = "qz";
    for (int n = i; n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
    stream.add(word);
    if (i % 10 == 9) stream.add(".");
    if (i % 4000 != 3999) continue;
    SCOPED_TRACE(i);
    std::vector<TokenTag> tags = tagsOf(&stream);
    ASSERT_EQ(tags.size(), expected.size());
    for (std::size_t t = 0; t < tags.size(); ++t) {
      SCOPED_TRACE(sentence[t]);
      EXPECT_EQ(tags[t].fine, expected[t].fine);
      EXPECT_EQ(tags[t].wordClass, expected[t].wordClass);
      EXPECT_EQ(tags[t].confidence, expected[t].confidence);
      EXPECT_EQ(tags[t].unsure, expected[t].unsure);
    }
  }
}

// A token is a word only when it holds a letter: runs of the characters next to the
// letters in ASCII ('@' '[' '`' '{'), of bytes above ASCII that are no letter, and of
// both, from 1 to 16 bytes long, are marks, of no class, each time they come.
TEST_F(TaggerTest, MarksNextToLettersAreNoWords) {
  TagStream stream(tagger());
  for (const char* unit : {"@", "[", "`", "{", "@[`{", "\xC3\x97", "\xC3\x97{"}) {
    std::string marks;
    while (marks.size() < 16) {
      marks += unit;
      SCOPED_TRACE(marks);
      for (int time = 0; time < 2; ++time) {
        ASSERT_FALSE(stream.add("the"));
        ASSERT_FALSE(stream.add(marks));
        ASSERT_TRUE(stream.add("."));
        ASSERT_EQ(stream.sentence().size(), 3u);
        EXPECT_EQ(stream.sentence()[1].wordClass, WordClass::kOther) << stream.sentence()[1].fine;
      }
    }
  }
}

// Text that does not end a sentence is tagged when the stream ends; a blank line ends a
// sentence without a period, and so does each of '!' and '?'.
TEST_F(TaggerTest, SentenceEnds) {
  TagStream stream(tagger());
  EXPECT_FALSE(stream.finish());
  EXPECT_FALSE(stream.add("the"));
  EXPECT_FALSE(stream.add("dog"));
  EXPECT_FALSE(stream.add("runs"));
  EXPECT_TRUE(stream.finish());
  ASSERT_EQ(stream.sentence().size(), 3u);
  EXPECT_EQ(stream.sentence()[1].wordClass, WordClass::kNoun);
  EXPECT_FALSE(stream.finish());

  EXPECT_FALSE(stream.add("A"));
  EXPECT_FALSE(stream.add("Title"));
  EXPECT_TRUE(stream.add("\n\n"));
  EXPECT_EQ(stream.sentence().size(), 3u);
  EXPECT_EQ(stream.sentence()[2].fine, "");
  EXPECT_FALSE(stream.add("Why"));
  EXPECT_TRUE(stream.add("?!"));
  EXPECT_FALSE(stream.add("It"));
  EXPECT_FALSE(stream.add("cost"));
  EXPECT_FALSE(stream.add("3.5"));
  EXPECT_TRUE(stream.add("."));
}

// Text in other scripts and languages, mixed with English, and bytes that are no UTF-8:
// a tag for every token, never a sure class for a word neither the model nor WordNet
// knows, and the English around them still tagged.
TEST_F(TaggerTest, OtherScripts) {
  struct Case {
    const char* text;
    const char* english;  // an English word in it, and its class
    WordClass wordClass;
  };
  static const Case kCases[] = {
      {"The caf\xC3\xA9 serves cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e.", "serves",
       WordClass::kVerb},
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 is a large city.", "large",
       WordClass::kAdjective},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text and English words\xE3\x80\x82", "words",
       WordClass::kNoun},
      {"Der Hund l\xC3\xA4uft \xE2\x80\x94 the dog runs.", "dog", WordClass::kNoun},
      {"\xFF\xFE the old house \xC0\xAF", "house", WordClass::kNoun},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string_view> tokens = splitTokens(c.text);
    std::vector<TokenTag> tags = tagger().tag(tokens);
    ASSERT_EQ(tags.size(), tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      SCOPED_TRACE(std::string(tokens[i]));
      EXPECT_GE(tags[i].confidence, 0.0f);
      EXPECT_LE(tags[i].confidence, 1.0f + 1e-5f);
      bool ascii = std::all_of(tokens[i].begin(), tokens[i].end(),
                               [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
      if (!ascii && tags[i].wordClass != WordClass::kOther) {
        EXPECT_TRUE(tags[i].unsure);
      }
      if (tokens[i] == c.english) {
        EXPECT_EQ(tags[i].wordClass, c.wordClass) << tags[i].fine;
      }
    }
  }
}

TEST_F(TaggerTest, CommonestPart) {
  struct Case {
    const char* lemma;
    WordClass wordClass;
  };
  static const Case kCases[] = {
      {"still", WordClass::kAdverb},   {"quiet", WordClass::kAdjective},
      {"dog", WordClass::kNoun},       {"Dog", WordClass::kNoun},
      {"happily", WordClass::kAdverb}, {"make sure", WordClass::kVerb},
      {"xyzzyq", WordClass::kOther},   {"", WordClass::kOther},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lemma);
    EXPECT_EQ(tagger().commonestPart(c.lemma), c.wordClass);
  }
}

// Without the model the tagger says so, and why, and every token is left alone; without
// WordNet it tags from the model alone.
TEST(TaggerData, Missing) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string modelDir;
    TaggerStatus status;
    const char* reason;
  };
  std::string model = TaggerOptions::kDefaultModelDir;
  for (const char* folder : {"bad", "truncated", "wrongtag"}) {
    std::filesystem::create_directories(dir.file(folder));
  }
  dir.write("bad/words.yml", "");
  std::string bad = dir.file("bad");
  std::string truncated = dir.file("truncated");
  dir.write("truncated/tags.yml", testing::readFile(model + "/tags.yml"));
  dir.write("truncated/words.yml", "\"the\": { det: 10, nn: \n");
  dir.write("wrongtag/tags.yml", testing::readFile(model + "/tags.yml"));
  dir.write("wrongtag/words.yml", "dog: { noun: 10 }\n");
  const Case kCases[] = {
      {"no folder", dir.file("absent"), TaggerStatus::kMissing, "No such file or directory"},
      {"no tags.yml", bad, TaggerStatus::kMissing, "tags.yml"},
      {"a cut line", truncated, TaggerStatus::kFormat, "line 1 is no word with tag counts"},
      {"an unknown tag", dir.file("wrongtag"), TaggerStatus::kFormat, "line 1"},
      {"a folder for a file", dir.path() + "/truncated/tags.yml/..", TaggerStatus::kMissing,
       "tags.yml"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TaggerOptions options;
    options.modelDir = c.modelDir;
    Tagger missing(options);
    EXPECT_FALSE(missing.ready());
    EXPECT_EQ(missing.status(), c.status);
    EXPECT_NE(missing.error().find("no part-of-speech model"), std::string::npos);
    EXPECT_NE(missing.error().find(c.reason), std::string::npos) << missing.error();
    if (c.status == TaggerStatus::kMissing) {
      EXPECT_NE(missing.error().find("install liblingua-en-tagger-perl"), std::string::npos);
    }
    std::vector<TokenTag> tags = missing.tag(splitTokens("He copies the houses."));
    ASSERT_EQ(tags.size(), 5u);
    for (const TokenTag& t : tags) {
      EXPECT_EQ(t.wordClass, WordClass::kOther);
      EXPECT_TRUE(t.unsure);
      EXPECT_EQ(t.fine, "");
    }
    EXPECT_EQ(missing.commonestPart("still"), WordClass::kOther);
  }
  TaggerOptions noWordNet;
  noWordNet.wordNetDir = dir.file("absent");
  Tagger modelOnly(noWordNet);
  ASSERT_TRUE(modelOnly.ready()) << modelOnly.error();
  EXPECT_FALSE(modelOnly.hasWordNet());
  EXPECT_EQ(modelOnly.commonestPart("still"), WordClass::kOther);
  std::vector<TokenTag> tags = modelOnly.tag(splitTokens("They copy the houses."));
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(tags[1].wordClass, WordClass::kVerb);
  EXPECT_TRUE(tagger().hasWordNet());
}

// The head of a small model's words.yml: a word of every tag, so that each has a prior
// and the shapes' tags are kept, and the shapes words.yml holds.
const char kEveryTagAndShape[] =
    "---\nevery: { cc: 1, cd: 1, det: 1, ex: 1, fw: 1, in: 1, jj: 1, jjr: 1, jjs: 1, lrb: 1, "
    "ls: 1, md: 1, nn: 1, nnp: 1, nnps: 1, nns: 1, pdt: 1, pos: 1, pp: 1, ppc: 1, ppd: 1, "
    "ppl: 1, ppr: 1, pps: 1, prp: 1, prps: 1, rb: 1, rbr: 1, rbs: 1, rp: 1, rrb: 1, sym: 1, "
    "to: 1, uh: 1, vb: 1, vbd: 1, vbg: 1, vbn: 1, vbp: 1, vbz: 1, wdt: 1, wp: 1, wps: 1, "
    "wrb: 1 }\n\"*LRB*\": { lrb: 1 }\n\"*RRB*\": { rrb: 1 }\n\"*NUM*\": { cd: 1 }\n"
    "\"*ORD*\": { jj: 1 }\n";

// A model of a few thousand words of every length: each is found after the tables are
// filled, rehashed and shrunk, under its own tags alone, and the spellings next to it
// are not; a period joins a word the model has only with it ("Dr."), also once a period
// has been met alone, and ends a sentence after one it has only without.
TEST(TaggerData, EveryWordOfTheModelIsFound) {
  testing::TempDir dir;
  std::string model = TaggerOptions::kDefaultModelDir;
  dir.write("tags.yml", testing::readFile(model + "/tags.yml"));
  dir.write("unknown.yml", testing::readFile(model + "/unknown.yml"));
  static const char* const kFine[] = {"NN", "VB", "JJ"};
  static const char* const kModel[] = {"nn", "vb", "jj"};
  auto wordOf = [](int i) {
    std::string word;
    for (int n = i; word.size() < static_cast<std::size_t>(1 + i % 40); n = n / 26 + i) {
      word += static_cast<char>('a' + n % 26);
    }
    return word + std::to_string(i);
  };
  constexpr int kWords = 3000;
  std::string words = std::string(kEveryTagAndShape) +
                      "\"Dr.\": { nnp: 5 }\nsmith: { nn: 3 }\n\".\": { pp: 9 }\n";
  for (int i = 0; i < kWords; ++i) {
    words += "\"" + wordOf(i) + "\": { " + kModel[i % 3] + ": " + std::to_string(1 + i % 7) + " }\n";
  }
  dir.write("words.yml", words);
  TaggerOptions options;
  options.modelDir = dir.path();
  options.wordNetDir = "";
  Tagger small(options);
  ASSERT_TRUE(small.ready()) << small.error();
  for (int i = 0; i < kWords; ++i) {
    std::string word = wordOf(i);
    SCOPED_TRACE(word);
    EXPECT_TRUE(small.seenAs(word, kFine[i % 3]));
    EXPECT_FALSE(small.seenAs(word, kFine[(i + 1) % 3]));
    EXPECT_FALSE(small.seenAs(word + "a", kFine[i % 3]));
    EXPECT_FALSE(small.seenAs(word.substr(1), kFine[i % 3]));
  }
  // The first period is met, and kept, before the one that joins "Dr".
  TagStream stream(small);
  EXPECT_FALSE(stream.add("smith"));
  EXPECT_TRUE(stream.add("."));
  for (const char* token : {"Dr", ".", "smith"}) EXPECT_FALSE(stream.add(token)) << token;
  EXPECT_TRUE(stream.add("."));
  ASSERT_EQ(stream.sentence().size(), 4u);
  EXPECT_EQ(stream.sentence()[0].fine, "NNP");
  EXPECT_EQ(stream.sentence()[1].fine, "");
  EXPECT_EQ(stream.sentence()[3].fine, ".");
}

// A count is read alike written as a whole number or not: the same counts, written with
// a decimal point in one model and without in the other, give the same tags and the same
// confidences to the last bit. The counts reach past what a float holds exactly (2^24 + 1
// rounds to 2^24) and past nine digits.
TEST(TaggerData, CountsAreReadAlikeHoweverWritten) {
  testing::TempDir dir;
  std::string model = TaggerOptions::kDefaultModelDir;
  const char* const kCounts[] = {"3", "16777217", "999999999", "1234567891", "40", "7"};
  std::vector<std::vector<TokenTag>> taggings;
  for (const char* point : {"", ".0"}) {
    std::string folder = *point == '\0' ? "whole" : "decimal";
    std::filesystem::create_directories(dir.file(folder));
    auto count = [&](int i) { return std::string(kCounts[i]) + point; };
    dir.write(folder + "/tags.yml", testing::readFile(model + "/tags.yml"));
    dir.write(folder + "/unknown.yml", testing::readFile(model + "/unknown.yml"));
    dir.write(folder + "/words.yml",
              kEveryTagAndShape + ("the: { det: " + count(4) + " }\ncat: { nn: " + count(1) +
                                   ", vb: " + count(0) + " }\nruns: { nns: " + count(2) +
                                   ", vbz: " + count(3) + " }\nfast: { rb: " + count(5) +
                                   ", jj: " + count(0) + " }\n"));
    TaggerOptions options;
    options.modelDir = dir.file(folder);
    options.wordNetDir = "";
    Tagger small(options);
    ASSERT_TRUE(small.ready()) << small.error();
    taggings.push_back(small.tag(splitTokens("the cat runs fast")));
  }
  ASSERT_EQ(taggings[0].size(), 4u);
  ASSERT_EQ(taggings[1].size(), 4u);
  for (std::size_t t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(taggings[0][t].fine, taggings[1][t].fine);
    EXPECT_EQ(taggings[0][t].confidence, taggings[1][t].confidence);
  }
}

}  // namespace
}  // namespace quorlex

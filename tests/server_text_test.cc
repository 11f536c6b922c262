// The servers' text handling: percent-decoding and query strings, UTF-8 checks, and the
// DICT text format (dot-stuffing, quoting, the definition layout).
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/dict_text.h"
#include "server/query.h"

namespace quorlex::server {
namespace {

// Compares what Target::parse, appendText, quoted and definitionText produce with the exact text
// expected, with no server running. Parsing and framing walk tables of cases, each traced by name
// and given a fresh Target or string, so no row depends on the one before it. The layout test
// fills one Entry by hand and matches the whole output, so line order, indents and the final line
// feed all count.
TEST(ServerText, ParsesTargets) {
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    const char* target;
    bool good;
    std::string path;
    // In order and with repeats: "word=a&word=b" must give two pairs, which a map would merge into
    // one.
    Parameters parameters;
  } static const kCases[] = {
      {"no query", "/healthz", true, "/healthz", {}},
      {"parameters",
       "/api/v1/lookup?word=happy&db=en",
       true,
       "/api/v1/lookup",
       {{"word", "happy"}, {"db", "en"}}},
      {"plus and %20 are spaces", "/m?prefix=ice+cr%20e", true, "/m", {{"prefix", "ice cr e"}}},
      {"a plus written out", "/m?word=a%2Bb", true, "/m", {{"word", "a+b"}}},
      {"UTF-8 bytes", "/m?word=caf%C3%a9", true, "/m", {{"word", "caf\xC3\xA9"}}},
      {"a NUL byte", "/m?word=a%00b", true, "/m", {{"word", std::string("a\0b", 3)}}},
      {"no '=' and empty pieces", "/m?exact&&word=", true, "/m", {{"exact", ""}, {"word", ""}}},
      {"'=' in a value", "/m?word=a=b", true, "/m", {{"word", "a=b"}}},
      {"a name twice", "/m?word=a&word=b", true, "/m", {{"word", "a"}, {"word", "b"}}},
      {"path decoded, '+' kept", "/a%2Fb+c", true, "/a/b+c", {}},
      {"'%' at the end", "/m?word=abc%", false, "", {}},
      {"'%' with one digit", "/m?word=%4", false, "", {}},
      {"'%' with no hex", "/m?word=%zz", false, "", {}},
      {"bad in a name", "/m?w%g1=1", false, "", {}},
      {"bad in the path", "/%", false, "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Target target;
    std::string error;
    // An ASSERT ends the whole test at the first wrong verdict, so the rows after it do not run.
    ASSERT_EQ(Target::parse(c.target, &target, &error), c.good) << error;
    if (!c.good) {
      // A refused target must give some message; its wording is left free, and what the Target
      // then holds is not checked.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(target.path(), c.path);
    EXPECT_EQ(target.parameters(), c.parameters);
  }
}

TEST(ServerText, FramesDictTexts) {
  struct Case {
    const char* name;
    const char* text;
    const char* wire;
  } static const kCases[] = {
      {"lines get CR LF", "one\ntwo\n", "one\r\ntwo\r\n.\r\n"},
      {"a last line without its end", "one\ntwo", "one\r\ntwo\r\n.\r\n"},
      {"CR LF stays one line end", "one\r\ntwo\r\n", "one\r\ntwo\r\n.\r\n"},
      {"dots at line starts are doubled", ".\n..x\na.b\n", "..\r\n...x\r\na.b\r\n.\r\n"},
      {"empty", "", ".\r\n"},
      {"empty lines stay", "a\n\nb\n", "a\r\n\r\nb\r\n.\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out;
    // For ".\n..x\na.b\n" the first two lines each gain one dot, the dot inside "a.b" stays
    // single, and a lone "." line closes the text. Empty text still gets that closing line.
    appendText(c.text, &out);
    EXPECT_EQ(out, c.wire);
  }
  EXPECT_EQ(quoted("say \"hi\" \\o/"), "\"say \\\"hi\\\" \\\\o/\"");
}

TEST(ServerText, LaysOutDefinitions) {
  Entry run;
  run.found = "run";
  run.how = How::kForms;
  // The third meaning has an example sentence that the expected layout leaves out, and the last
  // has no synonym, so its head line carries only the part of speech and the label.
  run.meanings = {
      {"(verb)",
       "(verb) go",
       {{"go", "synonym"},
        {"hurry", "similar term"},
        {"move", "generic term"},
        {"travel", "similar term"},
        {"walk", "antonym"}}},
      {"", "score", {{"score", "synonym"}, {"tally", "synonym"}}},
      {"(noun)", "(noun) leg it", {{"leg it", "synonym"}, {"flight", "generic term"}}, "a hasty escape",
       {"they made a run for it"}, {"colloquialism", "slang"}},
      {"(noun)", "(noun) race", {{"race", "generic term"}}, "", {}, {"sport"}},
  };
  // Synonyms go on the head line, and the other words are grouped by relation in order of first
  // appearance: "hurry" and "travel" share a line although "move" stands between them.
  EXPECT_EQ(definitionText("ran", run),
            "run\n"
            "ran: see run\n"
            "\n"
            "  (verb) go\n"
            "    similar term: hurry, travel\n"
            "    generic term: move\n"
            "    antonym: walk\n"
            "  score, tally\n"
            "  (noun) [colloquialism, slang] leg it\n"
            "    a hasty escape\n"
            "    generic term: flight\n"
            "  (noun) [sport]\n"
            "    generic term: race\n");
  run.how = How::kLowerCase;
  // rfind from position 0 can match only at the start, so this is a prefix check: the found
  // spelling, then the blank line at once, with no "see" line.
  EXPECT_EQ(definitionText("Run", run).rfind("run\n\n", 0), 0u);
}

}  // namespace
}  // namespace quorlex::server

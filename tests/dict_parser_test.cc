// The DICT command reader: line framing (CR LF or LF, the 1,024-byte limit, lines split
// across feeds) and the quoting of parameters.
#include "server/dict_parser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorlex::server {
namespace {

using Problem = DictCommand::Problem;

// One command copied out of the parser, its words with how its line ended. takeAll fills a list of
// these, and the rows of FramesLines write their expected commands in the same form, words first
// and then the problem, so both sides compare field by field. Copies are needed because takeAll
// hands the same DictCommand to next again and again.
struct Taken {
  std::vector<std::string> words;
  Problem problem;
};

// Every command the parser gives for `feeds`, fed one after another.
std::vector<Taken> takeAll(const std::vector<std::string>& feeds) {
  // One parser takes the whole list of feeds. It has to keep an unfinished line between them, so
  // "DEF" and then "INE en ha" can still become one command.
  DictParser parser;
  std::vector<Taken> taken;
  DictCommand command;
  for (const std::string& bytes : feeds) {
    // The inner loop drains the parser before more bytes go in, because one feed can complete
    // several lines: "a\r\nb\r\n" gives two commands, "STATUS" without a line end gives none.
    parser.feed(bytes);
    while (parser.next(&command)) taken.push_back({command.words, command.problem});
  }
  return taken;
}

TEST(DictParser, SplitsWords) {
  struct Case {
    const char* name;
    std::string line;
    // What splitWords returns: false for an unclosed quote or a backslash with nothing after it.
    // An empty line is good and has no words.
    bool good;
    std::vector<std::string> words;
  } static const kCases[] = {
      {"plain", "DEFINE en happy", true, {"DEFINE", "en", "happy"}},
      {"runs of blanks and tabs", " \tMATCH  en\t\tprefix   ha ", true, {"MATCH", "en", "prefix", "ha"}},
      {"double quotes keep spaces", "DEFINE en \"ice cream\"", true, {"DEFINE", "en", "ice cream"}},
      {"single quotes keep spaces", "DEFINE en 'ice cream'", true, {"DEFINE", "en", "ice cream"}},
      {"one quote inside the other", "DEFINE en \"don't\" 'say \"hi\"'", true,
       {"DEFINE", "en", "don't", "say \"hi\""}},
      {"backslash escapes in quotes", "DEFINE en \"a \\\" b \\\\ c\"", true,
       {"DEFINE", "en", "a \" b \\ c"}},
      {"backslash escapes outside", "DEFINE en ice\\ cream\\'s", true,
       {"DEFINE", "en", "ice cream's"}},
      {"touching parts are one word", "DEFINE en a\"b c\"'d'", true, {"DEFINE", "en", "ab cd"}},
      {"empty quotes are an empty word", "DEFINE en \"\"", true, {"DEFINE", "en", ""}},
      {"bytes above ASCII pass", "DEFINE en caf\xC3\xA9 \xFF", true,
       {"DEFINE", "en", "caf\xC3\xA9", "\xFF"}},
      {"empty line", "", true, {}},
      {"only blanks", "  \t ", true, {}},
      {"unclosed double quote", "DEFINE en \"ice cream", false, {"DEFINE", "en"}},
      {"unclosed single quote", "DEFINE 'en", false, {"DEFINE"}},
      {"backslash at the end", "DEFINE en happy\\", false, {"DEFINE", "en"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words;
    EXPECT_EQ(splitWords(c.line, &words), c.good);
    // Checked for bad lines too: the words finished before the fault stay and the broken one is
    // dropped, so DEFINE 'en leaves just DEFINE.
    EXPECT_EQ(words, c.words);
  }
}

TEST(DictParser, FramesLines) {
  // The limit counts the line end. 1,022 letters with CR LF make exactly 1,024 bytes and pass; one
  // letter more makes 1,025 and gives kTooLong.
  const std::string kLongest(DictParser::kMaxLine - 2, 'a');  // with CR LF: the limit
  struct Case {
    const char* name;
    // Strings rather than C strings, so a feed can hold a NUL byte; that row passes its length,
    // 15, because the constructor would otherwise stop at the NUL.
    std::vector<std::string> feeds;
    std::vector<Taken> commands;
  } static const kCases[] = {
      {"CR LF and LF alike", {"STATUS\r\nHELP\n"},
       {{{"STATUS"}, Problem::kNone}, {{"HELP"}, Problem::kNone}}},
      {"pipelined in one feed", {"DEFINE en a\r\nDEFINE en b\r\nQUIT\r\n"},
       {{{"DEFINE", "en", "a"}, Problem::kNone},
        {{"DEFINE", "en", "b"}, Problem::kNone},
        {{"QUIT"}, Problem::kNone}}},
      {"a line cut across feeds", {"DEF", "INE en ha", "ppy\r", "\n"},
       {{{"DEFINE", "en", "happy"}, Problem::kNone}}},
      {"no line end yet", {"STATUS"}, {}},
      {"the longest line", {kLongest + "\r\n"}, {{{kLongest}, Problem::kNone}}},
      {"one byte more", {kLongest + "a\r\n", "HELP\r\n"},
       {{{}, Problem::kTooLong}, {{"HELP"}, Problem::kNone}}},
      // Reported once, as soon as it is too long, however long it goes on.
      {"a huge line in pieces",
       {std::string(700, 'x'), std::string(700, 'x'), std::string(5000, 'x'), "x\r\nHELP\r\n"},
       {{{}, Problem::kTooLong}, {{"HELP"}, Problem::kNone}}},
      {"bad quoting, then a good line", {"DEFINE en \"a\r\nSTATUS\r\n"},
       {{{"DEFINE", "en"}, Problem::kBadQuoting}, {{"STATUS"}, Problem::kNone}}},
      {"a NUL byte is a byte", {std::string("DEFINE en a\0b\r\n", 15)},
       {{{"DEFINE", "en", std::string("a\0b", 3)}, Problem::kNone}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Taken> taken = takeAll(c.feeds);
    // The loop below indexes both lists by the size of `taken`, so a different count has to end
    // the test here. It also catches a long line reported twice: 700 and 700 bytes already pass
    // the limit, and the 5,001 that follow must add no command.
    ASSERT_EQ(taken.size(), c.commands.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].words, c.commands[i].words) << "command " << i;
      EXPECT_EQ(taken[i].problem, c.commands[i].problem) << "command " << i;
    }
  }
}

}  // namespace
}  // namespace quorlex::server

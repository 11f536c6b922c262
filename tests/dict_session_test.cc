// The DICT session without a socket: each command's whole answer, as bytes, from a
// catalog of the fixture thesauri (one in UTF-8, one in ISO 8859-2).
#include "server/dict_session.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testing/fixture_catalog.h"

namespace quorlex::server {
namespace {

// A line as a client sends it, without its line end.
DictCommand command(const std::string& line) {
  // Its problem keeps the default unless the split fails, so a well-formed line needs no more than
  // its words.
  DictCommand parsed;
  // Bad quoting reaches the session as a problem, not as missing words: DEFINE small "unclosed is
  // answered with 501 because of this mark.
  if (!splitWords(line, &parsed.words)) parsed.problem = DictCommand::Problem::kBadQuoting;
  return parsed;
}

// GoogleTest builds a new fixture for each test, so a session's state, such as OPTION MIME or the
// command count, does not leak from one test into the next. Within a test, answer() keeps using
// the same session.
class DictSessionTest : public ::testing::Test {
 protected:
  // The answer to `line`; `*open` says whether the connection stays open after it.
  std::string answer(const std::string& line, bool* open = nullptr) {
    // Starts empty on each call, so what is returned belongs to this one command and can be
    // compared whole.
    std::string out;
    bool stays = session_.answer(command(line), &out);
    if (open != nullptr) *open = stays;
    return out;
  }

  // The session is constructed from these two members. C++ initializes members in the order they
  // are declared, so both must stay above session_.
  ServerStats stats_;
  DictSettings settings_;
  DictSession session_{testing::fixtureCatalog(), stats_, settings_, "test", 1};
};

// The rows run in order on one session, so a row must not change how later ones are answered.
// OPTION NOTHING is refused and changes nothing, while an OPTION MIME row would put headers into
// the texts after it.
TEST_F(DictSessionTest, AnswersEachCommand) {
  struct Case {
    const char* line;
    std::string answer;  // the whole answer, or how it begins when `whole` is false
    // False where the rest is long or varies from run to run, such as the uptime after "210
    // status: up ".
    bool whole;
  } static const kCases[] = {
      {"DEFINE small fox",
       "150 1 definitions retrieved\r\n"
       "151 \"fox\" small \"small English\"\r\nfox\r\n\r\n  (noun) vixen\r\n.\r\n250 ok\r\n",
       true},
      {"define small fox", "150 1 definitions retrieved\r\n", false},
      // The ISO 8859-2 file's words come in and go out as UTF-8.
      {"DEFINE pl żółw",
       "150 1 definitions retrieved\r\n"
       "151 \"żółw\" pl \"small Polish\"\r\nżółw\r\n\r\n  (rzecz.)\r\n"
       "    generic term: gad\r\n.\r\n250 ok\r\n",
       true},
      {"DEFINE * vixen", "552 no match\r\n", true},
      {"DEFINE ! fox", "150 1 definitions retrieved\r\n151 \"fox\" small ", false},
      {"DEFINE nosuch fox", "550 invalid database, use \"SHOW DB\" for a list of databases\r\n",
       true},
      {"DEFINE small qqqq", "552 no match\r\n", true},
      {"DEFINE small", "501 syntax error, illegal parameters\r\n", true},
      {"DEFINE small fox dog", "501 syntax error, illegal parameters\r\n", true},
      {"MATCH small prefix ha", "152 1 matches found\r\nsmall \"happy\"\r\n.\r\n250 ok\r\n", true},
      {"MATCH * prefix ł", "152 1 matches found\r\npl \"łódź\"\r\n.\r\n250 ok\r\n", true},
      {"MATCH small . hapy", "152 1 matches found\r\nsmall \"happy\"\r\n.\r\n250 ok\r\n", true},
      {"MATCH small re ^(fox|dog)$",
       "152 2 matches found\r\nsmall \"dog\"\r\nsmall \"fox\"\r\n.\r\n250 ok\r\n", true},
      {"MATCH small re (", "501 bad regular expression: ", false},
      {"MATCH small nosuch ha",
       "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n", true},
      {"MATCH nosuch prefix ha",
       "550 invalid database, use \"SHOW DB\" for a list of databases\r\n", true},
      {"MATCH small prefix qqq", "552 no match\r\n", true},
      {"MATCH small prefix", "501 syntax error, illegal parameters\r\n", true},
      {"SHOW DB",
       "110 2 databases present\r\nsmall \"small English\"\r\npl \"small Polish\"\r\n"
       ".\r\n250 ok\r\n",
       true},
      {"SHOW DATABASES", "110 2 databases present\r\n", false},
      {"SHOW STRAT", "111 5 strategies available\r\n", false},
      {"SHOW INFO pl",
       "112 database information follows\r\npl: small Polish\r\n\r\nEntries: 2\r\n"
       "Character set of the files: ISO8859-2 (sent as UTF-8)\r\nLanguage: pl\r\n"
       "Word forms: no\r\n.\r\n250 ok\r\n",
       true},
      {"SHOW INFO nosuch", "550 invalid database, use \"SHOW DB\" for a list of databases\r\n",
       true},
      {"SHOW INFO", "501 syntax error, illegal parameters\r\n", true},
      {"SHOW SERVER", "114 server information follows\r\nquorlex ", false},
      {"SHOW NOTHING", "501 syntax error, illegal parameters\r\n", true},
      {"HELP", "113 help text follows\r\nDEFINE database word", false},
      {"STATUS", "210 status: up ", false},
      {"CLIENT a test client", "250 ok\r\n", true},
      {"OPTION NOTHING", "501 syntax error, illegal parameters\r\n", true},
      {"AUTH user secret", "502 command not implemented\r\n", true},
      {"SASLAUTH PLAIN", "502 command not implemented\r\n", true},
      {"NOSUCH command", "500 unknown command\r\n", true},
      {"DEFINE small \"unclosed", "501 syntax error, illegal parameters\r\n", true},
      {"", "", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    bool open = false;
    std::string got = answer(c.line, &open);
    if (c.whole) {
      EXPECT_EQ(got, c.answer);
    } else {
      // substr cuts to what there is, so an answer shorter than the expected beginning fails the
      // comparison instead of throwing.
      EXPECT_EQ(got.substr(0, c.answer.size()), c.answer) << got;
    }
    // Refusals keep the connection open as well: a wrong command costs the client an error line,
    // not its session.
    EXPECT_TRUE(open);
  }
}

// The databases are read from files, and their paths must not reach a client. The test looks for a
// slash anywhere in the answer, so a slash put into a fixture's description would fail it too.
TEST_F(DictSessionTest, SaysNothingOfWhereTheFilesAre) {
  for (const char* line : {"SHOW INFO small", "SHOW INFO pl", "SHOW SERVER", "SHOW DB"}) {
    SCOPED_TRACE(line);
    std::string got = answer(line);
    EXPECT_EQ(got.find('/'), std::string::npos) << got;
  }
}

// The commands are chosen to find something in the fixtures. A DEFINE or MATCH without a result
// answers "552 no match" alone, with no text and no 250.
TEST_F(DictSessionTest, FramesEveryText) {
  // Each text ends in its "." line and is followed by 250, whatever the command.
  for (const char* line : {"DEFINE * fox", "MATCH * prefix a", "SHOW DB", "SHOW STRAT",
                           "SHOW INFO small", "SHOW SERVER", "HELP"}) {
    SCOPED_TRACE(line);
    std::string got = answer(line);
    const std::string end = "\r\n.\r\n250 ok\r\n";
    // Without this, a shorter answer would make the unsigned subtraction below wrap round and
    // substr throw. The ending is 13 bytes long, and its first CR LF proves that the dot stands on
    // a line of its own.
    ASSERT_GE(got.size(), end.size());
    EXPECT_EQ(got.substr(got.size() - end.size()), end);
  }
}

TEST_F(DictSessionTest, OptionMimeHeadsEachTextFromThenOn) {
  const std::string define = "DEFINE small fox";
  // Asked before the option is set, because the option then holds for the rest of the session and
  // the plain form could not be seen again.
  EXPECT_EQ(answer(define).find("Content-type"), std::string::npos);
  EXPECT_EQ(answer("OPTION MIME"), "250 ok\r\n");
  // The headers go after the 151 line and end with an empty line; the 150 line before them and the
  // 250 after them stay as they were.
  EXPECT_EQ(answer(define),
            "150 1 definitions retrieved\r\n151 \"fox\" small \"small English\"\r\n"
            "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n"
            "fox\r\n\r\n  (noun) vixen\r\n.\r\n250 ok\r\n");
}

TEST_F(DictSessionTest, KeepsTheClientAndCountsCommands) {
  answer("CLIENT dict 1.13");
  // The line arrives split into words, and the client's text is the words after CLIENT joined
  // again with a space.
  EXPECT_EQ(session_.client(), "dict 1.13");
  answer("STATUS");
  // CLIENT itself counts, so with STATUS that makes two.
  EXPECT_EQ(session_.commands(), 2u);
}

TEST_F(DictSessionTest, QuitClosesAfterItsAnswer) {
  // Starts as true, so the false expected below must come from the session.
  bool open = true;
  // The farewell is in the output although the session reports the end, so a caller has to send
  // the output before it closes.
  EXPECT_EQ(answer("QUIT", &open), "221 bye\r\n");
  EXPECT_FALSE(open);
}

TEST_F(DictSessionTest, RefusesALineTooLong) {
  // Built by hand because command() can report bad quoting but not length. It has no words, just
  // as the parser gives such a line.
  DictCommand tooLong;
  tooLong.problem = DictCommand::Problem::kTooLong;
  std::string out;
  // The connection survives: the parser skips to the end of the long line and reads on from the
  // next one.
  EXPECT_TRUE(session_.answer(tooLong, &out));
  EXPECT_EQ(out, "500 line too long\r\n");
}

TEST_F(DictSessionTest, BannerNamesTheHostAndCapabilities) {
  // Set after session_ was constructed, so this passes only if the session looks at the settings
  // when it makes the banner, not at a copy taken earlier.
  settings_.host = "thesauri.example";
  std::string banner = session_.banner();
  // rfind with position 0 can match at the start alone, so this tests how the banner begins.
  EXPECT_EQ(banner.rfind("220 thesauri.example quorlex ", 0), 0u) << banner;
  EXPECT_NE(banner.find(" <mime> <"), std::string::npos) << banner;
  // The banner closes with an identifier in angle brackets that ends in the host's name, after the
  // list of capabilities.
  const std::string end = "@thesauri.example>\r\n";
  EXPECT_EQ(banner.substr(banner.size() - end.size()), end) << banner;
}

}  // namespace
}  // namespace quorlex::server

// The language server's pure parts: documents and their edits, positions, words, the
// framing, and the session answering messages from the English thesaurus the build makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/fences.h"
#include "lsp/positions.h"
#include "lsp/session.h"
#include "lsp/transport.h"
#include "lsp/words.h"
#include "runtime/random.h"
#include "service/replacements.h"
#include "service/tagger.h"
#include "service/thesaurus.h"

namespace quorlex::lsp {
namespace {

using Json = nlohmann::json;

// Loaded on first use and then shared by every test that asks for it. The sessions get a pointer
// to it, which stays good because the static outlives them.
const Thesaurus& english() {
  static const Thesaurus thesaurus(ThesaurusOptions::forPrefix(QUORLEX_ENGLISH));
  return thesaurus;
}

// The line starts a document read whole has, to compare with one edited in place.
std::vector<std::size_t> starts(const Document& document) {
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < document.lineCount(); ++i) result.push_back(document.lineStart(i));
  return result;
}

// An edit of a text: bytes [begin, end) replaced with `insert`.
struct EditCase {
  // Both offsets count bytes in the text before the edit; equal offsets make a pure insertion.
  const char* name;
  const char* text;
  std::size_t begin, end;
  const char* insert;
};

TEST(Document, EditsKeepTheLineIndexOfTheWholeText) {
  // The hard cases are edits that change a line end outside the replaced bytes. In "one\rtwo" a
  // line starts at 4; with "\n" inserted there, CR and LF become one line end and the start moves
  // to 5. Putting "x" between the CR and LF of "one\r\ntwo" does the opposite: starts 0 and 5
  // become 0, 4 and 6.
  static const EditCase kCases[] = {
      {"insert a line", "one\ntwo\nthree", 4, 4, "new\n"},
      {"join two lines", "one\ntwo\nthree", 3, 4, " "},
      {"CR before an inserted LF becomes CRLF", "one\rtwo", 4, 4, "\n"},
      {"LF inserted before a lone CR's follower", "one\r\ntwo", 4, 4, "x"},
      {"split a CRLF", "one\r\ntwo", 4, 4, "x"},
      {"delete all", "a\nb\nc\n", 0, 6, ""},
      {"append at the end after CR", "a\r", 2, 2, "\nb"},
      {"replace across lines", "a\nb\r\nc\rd", 1, 7, "\r\r\n\n"},
      {"empty text", "", 0, 0, "x\ny"},
  };
  for (const EditCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Document edited(c.text);
    edited.replace(c.begin, c.end, c.insert);
    // std::string::replace gives the expected text, and a Document built from it the expected line
    // starts, so no case lists its result by hand.
    std::string whole = c.text;
    whole.replace(c.begin, c.end - c.begin, c.insert);
    EXPECT_EQ(edited.text(), whole);
    EXPECT_EQ(starts(edited), starts(Document(whole)));
  }
}

TEST(Document, LinesLeaveOutTheirEnds) {
  // Has all three line ends, CRLF, a lone CR and LF, and an empty line between two LFs.
  Document document("a\r\nb\rc\n\nd");
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < document.lineCount(); ++i) lines.emplace_back(document.line(i));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
}

// The lines a Markdown document's fences make code, one character a line: 'c' for code.
std::string codeLines(const Document& document, const Fences& fences) {
  // The fence lines themselves count as code, so a closed block of one line shows as "ccc".
  std::string lines;
  for (std::size_t i = 0; i < document.lineCount(); ++i) lines += fences.isCode(i) ? 'c' : '.';
  return lines;
}

// Reads the whole text by telling update that no old lines, 0 to 0, were replaced by all the lines
// there are. The edit test uses the result as its measure.
Fences fencesOf(const Document& document) {
  Fences fences;
  fences.update(document, 0, 0, document.lineCount());
  return fences;
}

TEST(Fences, TellWhichLinesAreCode) {
  struct Case {
    const char* name;
    const char* text;
    const char* code;  // codeLines()
  };
  // A closer needs the opener's character, a run at least as long and nothing after it. In
  // "````\n```\nb\n````\nc" the three backticks are content, and only the second run of four ends
  // the block, which gives "cccc.". A block that is never closed runs to the end of the text.
  static const Case kCases[] = {
      {"backticks", "a\n```\nb\n```\nc", ".ccc."},
      {"tildes with an info string", "~~~ python\nb\n~~~\nc", "ccc."},
      {"the other fence inside is content", "```\n~~~\nb\n```\nc", "cccc."},
      {"a shorter run does not close", "````\n```\nb\n````\nc", "cccc."},
      {"a closer has no info string", "```\n``` x\nb\n```\nc", "cccc."},
      {"left open to the end", "a\n```js\nb\nc", ".ccc"},
      {"indented four spaces is no fence", "    ```\nb", ".."},
      {"indented three spaces is one", "   ```\nb\n```\nc", "ccc."},
      {"two backticks are a code span's", "``\nb", ".."},
      {"a backtick after the run: inline code", "``` a ` b\nc", ".."},
      {"CRLF lines", "```\r\nb\r\n```\r\nc", "ccc."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Document document(c.text);
    EXPECT_EQ(codeLines(document, fencesOf(document)), c.code);
  }
}

TEST(Fences, EditsKeepWhatReadingTheWholeTextGives) {
  // An edit can change lines far below it. Putting a fence above "a" makes the prose code, turns
  // the old opener into the closer, and leaves "d" as prose although it was code before.
  static const EditCase kCases[] = {
      {"open a fence above prose", "a\nb\nc\n```\nd\n```\n", 0, 0, "```\n"},
      {"close a fence by typing", "```\na\nb\n", 6, 6, "``"},
      {"delete an opener", "x\n```\na\n```\nb\n", 2, 6, ""},
      {"replace across fences", "```\na\n```\nb\n~~~\nc\n~~~\nd", 5, 15, "x\n```\ny"},
      {"lines move after an edit", "a\nb\n```\nc\n```\nd", 1, 1, "\n\n\n"},
      {"join a line to a fence", "a\n```\nb\n```", 1, 2, ""},
  };
  for (const EditCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Document edited(c.text);
    Fences fences = fencesOf(edited);
    // Both old line numbers have to be taken before replace, while the document still has the old
    // lines. The line holding c.end is included, as what is left of it joins the inserted text.
    std::size_t first = edited.lineOf(c.begin);
    std::size_t oldEnd = edited.lineOf(c.end) + 1;
    edited.replace(c.begin, c.end, c.insert);
    fences.update(edited, first, oldEnd, edited.lineOf(c.begin + std::string_view(c.insert).size()) + 1);
    EXPECT_EQ(codeLines(edited, fences), codeLines(edited, fencesOf(edited)));
  }
}

TEST(Positions, CountUtf16AndUtf8Units) {
  // "a😀é" then "e" with a combining acute, then "x": 😀 is 4 bytes and 2 UTF-16 units.
  Document document("a\xF0\x9F\x98\x80\xC3\xA9\r\ne\xCC\x81x");
  struct Case {
    const char* name;
    Position position;
    Encoding encoding;
    std::size_t offset;
  };
  // The first line has "a" at byte 0, the emoji at 1 to 4, "é" at 5 and 6, and its CRLF at 7.
  // UTF-16 unit 3 is thus 1 + 2 units, byte 5. A position inside a character goes back to its
  // start, and one past the line goes to 7, before the line end. The second line starts at byte 9.
  static const Case kCases[] = {
      {"utf-16 after the astral character", {0, 3}, Encoding::kUtf16, 5},
      {"utf-16 inside the surrogate pair", {0, 2}, Encoding::kUtf16, 1},
      {"utf-16 past the line's end is its end", {0, 99}, Encoding::kUtf16, 7},
      {"utf-8 inside a character goes to its start", {0, 3}, Encoding::kUtf8, 1},
      {"utf-8 after é", {0, 7}, Encoding::kUtf8, 7},
      {"utf-16 after the combining mark", {1, 2}, Encoding::kUtf16, 12},
      {"utf-8 second line", {1, 3}, Encoding::kUtf8, 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offsetOf(document, c.position, c.encoding), c.offset);
  }
  // A character too far along is brought back to the line's end, but a line that doesn't exist
  // gives no offset at all.
  EXPECT_EQ(offsetOf(document, {2, 0}, Encoding::kUtf16), std::nullopt);
  Position back = positionOf(document, 5, Encoding::kUtf16);
  EXPECT_EQ(back.line, 0u);
  EXPECT_EQ(back.character, 3u);
  // Byte 13 is the end of the text. The combining mark counts as a unit of its own, so "e", the
  // mark and "x" make 3.
  EXPECT_EQ(positionOf(document, 13, Encoding::kUtf16).character, 3u);
}

TEST(Words, TakeWhatTheRewriteTakes) {
  // Lets wordAt ask whether a hyphenated run is an entry. "well-known" is one and stays whole;
  // "blue-happy" is not, so the part under the cursor is taken.
  IsEntry entry = [](std::string_view word) { return !english().lookup(word, false).empty(); };
  struct Case {
    const char* name;
    const char* line;
    std::size_t at;
    Syntax syntax;
    const char* word;  // null: none
  };
  // The offsets count bytes. In "the quick fox" byte 9 is the blank after "quick", and a cursor
  // there still belongs to the word; in "a  b" byte 2 has a blank on both sides and gives none.
  // The same `happy` is code in Markdown and a word in plain text.
  static const Case kCases[] = {
      {"inside a word", "the quick fox", 6, Syntax::kPlain, "quick"},
      {"just after a word", "the quick fox", 9, Syntax::kPlain, "quick"},
      {"a blank between blanks", "a  b", 2, Syntax::kPlain, nullptr},
      {"apostrophe between letters", "don't go", 1, Syntax::kPlain, "don't"},
      {"apostrophe at the end", "dogs' toys", 2, Syntax::kPlain, "dogs"},
      {"hyphenated entry is one word", "a well-known man", 8, Syntax::kPlain, "well-known"},
      {"hyphenated non-entry splits", "a blue-happy man", 8, Syntax::kPlain, "happy"},
      {"non-ASCII letters", "a naïve café", 4, Syntax::kPlain, "naïve"},
      {"Markdown code span", "see `happy` now", 6, Syntax::kMarkdown, nullptr},
      {"after a code span", "see `x` happy", 9, Syntax::kMarkdown, "happy"},
      {"URL", "at https://happy.example/x", 12, Syntax::kMarkdown, nullptr},
      {"Markdown link target", "[glad](docs/happy.md)", 13, Syntax::kMarkdown, nullptr},
      {"Markdown link text", "[glad](docs/happy.md)", 2, Syntax::kMarkdown, "glad"},
      {"LaTeX command", "\\emph{happy}", 2, Syntax::kLatex, nullptr},
      {"LaTeX argument", "\\emph{happy}", 7, Syntax::kLatex, "happy"},
      {"backtick is no markup in plain text", "`happy`", 2, Syntax::kPlain, "happy"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string_view line = c.line;
    std::optional<Span> span = wordAt(line, c.at, c.syntax, entry);
    if (c.word == nullptr) {
      // gtest evaluates the streamed part only when the check fails, which is when span holds a
      // value, so the dereference is valid.
      EXPECT_FALSE(span) << line.substr(span->begin, span->end - span->begin);
    } else {
      // ASSERT leaves the test before an empty span is dereferenced on the next line.
      ASSERT_TRUE(span);
      EXPECT_EQ(line.substr(span->begin, span->end - span->begin), c.word);
    }
  }
  // wordBefore wants the cursor at the end of the word. Offset 2 of "happy" is refused although
  // wordAt takes a place inside a word; offset 5, just after the "y", is accepted.
  EXPECT_FALSE(wordBefore("happy", 2, Syntax::kPlain, entry)) << "the cursor is inside the word";
  EXPECT_TRUE(wordBefore("happy ", 5, Syntax::kPlain, entry));
}

TEST(FrameReader, SplitsFramesAndRefusesBadOnesGoingOn) {
  struct Case {
    const char* name;
    std::string input;
    // With ok true the text is the message body; with ok false it says what was wrong.
    std::vector<Frame> frames;  // then, after finish()
  };
  // Put after most of the bad inputs, to show that the reader finds the next message again after
  // an error.
  const std::string good = "Content-Length: 2\r\n\r\n{}";
  // In the case cut short the header promises 10 bytes and 2 come, so the error names the missing
  // 8. The limit in the message is 64 * 1024 * 1024 bytes.
  const Case kCases[] = {
      {"one message", good, {{true, "{}"}}},
      {"headers in any case, Content-Type too",
       "content-length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}",
       {{true, "{}"}}},
      {"no Content-Length", "Content-Type: x\r\n\r\n" + good,
       {{false, "a header block without Content-Length"}, {true, "{}"}}},
      {"a length that is no number", "Content-Length: -3\r\n\r\n" + good,
       {{false, "Content-Length '-3' is not a number"}, {true, "{}"}}},
      {"a header line without a colon", "Garbage\r\n\r\n" + good,
       {{false, "a header line without a name and a colon"}, {true, "{}"}}},
      {"a body with no header before the next message", "{\"a\":1}" + good,
       {{false, "a header block without Content-Length"}, {true, "{}"}}},
      {"a message over the limit is skipped",
       "Content-Length: 99999999999\r\n\r\n",
       {{false, "a message of 99999999999 bytes, over the limit of 67108864 bytes"},
        {false, "the input ended inside a header block"}}},
      {"cut short", "Content-Length: 10\r\n\r\n{}",
       {{false, "the input ended 8 bytes before the end of a message"}}},
      {"two messages", good + good, {{true, "{}"}, {true, "{}"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Byte by byte and whole, the same frames.
    for (bool byByte : {false, true}) {
      FrameReader reader;
      std::vector<Frame> frames;
      if (byByte) {
        // This puts a break at every possible place, inside header names, between CR and LF and
        // inside bodies. The view is of the loop variable, so the reader has to keep the bytes it
        // still needs after the call.
        for (char ch : c.input) reader.feed(std::string_view(&ch, 1), &frames);
      } else {
        reader.feed(c.input, &frames);
      }
      // Only the end of the input shows that a message is incomplete, so those errors come from
      // finish and not from feed.
      reader.finish(&frames);
      // ASSERT, because the loop below indexes both lists by the length of one.
      ASSERT_EQ(frames.size(), c.frames.size());
      for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].ok, c.frames[i].ok);
        EXPECT_EQ(frames[i].text, c.frames[i].text);
      }
    }
  }
  FrameReader reader;
  std::vector<Frame> frames;
  // One byte more than a header may have, with no line end in it. The reader has to give up on it
  // with a single error and still deliver the message that follows directly, without finish being
  // called.
  reader.feed(std::string(kMaxHeader + 1, 'x') + good, &frames);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FALSE(frames[0].ok);
  EXPECT_EQ(frames[1].text, "{}");
}

// A session on the English thesaurus, with helpers that send one message.
class SessionTest : public ::testing::Test {
 protected:
  // A new session for each test, but with a pointer to the shared thesaurus, so nothing is loaded
  // again.
  SessionTest() : session_({{"en", &english()}}) {}

  // Returns every message the session sends back for this one, in order; a notification that goes
  // well gives none.
  std::vector<Json> send(const Json& message) {
    std::vector<Json> out;
    for (const std::string& text : session_.handle(message.dump())) out.push_back(Json::parse(text));
    return out;
  }
  // Sends a request under a fresh id and returns the first message only. If nothing came back, the
  // check fails and a null value is returned, so the caller's own checks fail too instead of
  // reading an empty list.
  Json call(const std::string& method, Json params) {
    std::vector<Json> out = send({{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method},
                                  {"params", std::move(params)}});
    EXPECT_FALSE(out.empty());
    return out.empty() ? Json() : out.front();
  }
  // A notification gets no answer, and one that goes wrong makes the session send a log message,
  // so an empty result also shows that it was accepted.
  void notify(const std::string& method, Json params) {
    EXPECT_TRUE(send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}).empty());
  }
  // An ASSERT in a helper ends only the helper; the test that called it goes on.
  void initialize(Json encodings = Json::array({"utf-16"})) {
    Json result = call("initialize", {{"capabilities", {{"general", {{"positionEncodings", encodings}}}}}});
    ASSERT_TRUE(result.contains("result")) << result;
  }
  // Opened as Markdown, so fences and code spans apply. Opening the same URI again gives the
  // document a new text, which some tests use.
  void open(const std::string& text, const std::string& uri = "file:///t.md") {
    notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "markdown"}, {"version", 1}, {"text", text}}}});
  }
  // Parameters that fit both hover and completion. Line and character count from 0, in units of
  // the negotiated encoding.
  static Json at(std::size_t line, std::size_t character, const std::string& uri = "file:///t.md") {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
  }
  // Asks with an empty range, as an editor does for a bare cursor. The titles keep the order of
  // the answer, which some tests check.
  std::vector<std::string> actionTitles(std::size_t line, std::size_t character) {
    Json position = {{"line", line}, {"character", character}};
    Json answer = call("textDocument/codeAction", {{"textDocument", {{"uri", "file:///t.md"}}},
                                                   {"range", {{"start", position}, {"end", position}}},
                                                   {"context", {{"diagnostics", Json::array()}}}});
    std::vector<std::string> titles;
    for (const Json& action : answer["result"]) titles.push_back(action["title"]);
    return titles;
  }

  Session session_;
  int id_ = 0;
};

TEST_F(SessionTest, NegotiatesThePositionEncoding) {
  // The client offers both encodings with utf-8 first, and the session must take that and say so
  // in its capabilities.
  Json answer = call("initialize", {{"capabilities", {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}}});
  EXPECT_EQ(answer["result"]["capabilities"]["positionEncoding"], "utf-8");
  // In UTF-8 units, "é" takes two: "happy" starts at character 6.
  open("café happy");
  // "caf" is 3 bytes, "é" 2 and the blank 1, so the word covers 6 to 11. In UTF-16 units it would
  // start at 5.
  Json hover = call("textDocument/hover", at(0, 7));
  EXPECT_EQ(hover["result"]["range"]["start"]["character"], 6);
  EXPECT_EQ(hover["result"]["range"]["end"]["character"], 11);
}

TEST_F(SessionTest, DefaultsToUtf16) {
  initialize(Json::array());
  open("\xF0\x9F\x98\x80 happy");  // an astral character: two UTF-16 units
  // Two units for the emoji and one for the blank put the word at 3; counted in UTF-8 it would
  // start at 5.
  Json hover = call("textDocument/hover", at(0, 4));
  EXPECT_EQ(hover["result"]["range"]["start"]["character"], 3);
}

TEST_F(SessionTest, RefusesRequestsBeforeInitialize) {
  // -32002 is the protocol's code for a server that isn't initialized yet. The refusal must not
  // stop the initialize that follows, while a second initialize is an invalid request, -32600.
  EXPECT_EQ(call("textDocument/hover", at(0, 0))["error"]["code"], -32002);
  initialize();
  EXPECT_EQ(call("initialize", Json::object())["error"]["code"], -32600);
}

TEST_F(SessionTest, HoverSaysWhichBaseAnInflectedWordIsUnder) {
  initialize();
  open("She ran home.");
  std::string value = call("textDocument/hover", at(0, 5))["result"]["contents"]["value"];
  // rfind with position 0 can only match at the very start, so this is a test for a prefix.
  EXPECT_EQ(value.rfind("*ran: see* **run**", 0), 0u) << value;
  EXPECT_NE(value.find("*(verb)*"), std::string::npos);
  EXPECT_TRUE(call("textDocument/hover", at(0, 3))["result"].is_null()) << "a blank";
  open("good");
  EXPECT_NE(std::string(call("textDocument/hover", at(0, 1))["result"]["contents"]["value"])
                .find("*antonym:* bad"),
            std::string::npos);
}

TEST_F(SessionTest, QuickFixesKeepTheWordsFormAndCase) {
  initialize();
  open("Ran home, HAPPY as the dog's owner, said the good man.");
  std::vector<std::string> ran = actionTitles(0, 1);
  ASSERT_FALSE(ran.empty());
  // "Ran" is looked up under "run", and the replacement has to come back in the past tense and
  // with the capital: "Operated".
  EXPECT_NE(std::find(ran.begin(), ran.end(), "Replace with Operated"), ran.end());
  // "Replace with " has 13 characters, so index 13 is the first letter of the replacement.
  for (const std::string& title : ran) EXPECT_TRUE(std::isupper(title[13])) << title;
  std::vector<std::string> happy = actionTitles(0, 11);
  ASSERT_FALSE(happy.empty());
  EXPECT_EQ(happy.front(), "Replace with FELICITOUS") << "a synonym proper before similar terms";
  EXPECT_TRUE(actionTitles(0, 20).empty()) << "'the' is a stop word";
  std::vector<std::string> good = actionTitles(0, 47);
  EXPECT_EQ(std::find(good.begin(), good.end(), "Replace with bad"), good.end()) << "an antonym";
  // Character 24 is inside "dog's". The replacement must carry the possessive ending over, so the
  // title ends in it.
  std::vector<std::string> dogs = actionTitles(0, 24);
  ASSERT_FALSE(dogs.empty());
  EXPECT_EQ(dogs.front().substr(dogs.front().size() - 2), "'s") << dogs.front();
}

TEST_F(SessionTest, FencedCodeIsNoProse) {
  initialize();
  open("happy\n```\nhappy\n```\nhappy\n");
  EXPECT_FALSE(call("textDocument/hover", at(0, 1))["result"].is_null());
  EXPECT_TRUE(call("textDocument/hover", at(2, 1))["result"].is_null());
  EXPECT_TRUE(actionTitles(2, 1).empty());
  EXPECT_TRUE(call("textDocument/completion", at(2, 5))["result"]["items"].empty());
  EXPECT_FALSE(call("textDocument/hover", at(4, 1))["result"].is_null());
  // Deleting the closing fence leaves the block open to the end.
  notify("textDocument/didChange",
         {{"textDocument", {{"uri", "file:///t.md"}, {"version", 2}}},
          {"contentChanges",
           {{{"range", {{"start", {{"line", 3}, {"character", 0}}}, {"end", {{"line", 4}, {"character", 0}}}}},
             {"text", ""}}}}});
  EXPECT_TRUE(call("textDocument/hover", at(3, 1))["result"].is_null());
  // A plain text document has no fences.
  notify("textDocument/didOpen", {{"textDocument", {{"uri", "file:///t.txt"}, {"languageId", "plaintext"},
                                                    {"version", 1}, {"text", "```\nhappy\n```"}}}});
  // The same kind of text as above, opened as plaintext: the backticks are ordinary characters and
  // the word has its hover.
  EXPECT_FALSE(call("textDocument/hover", at(1, 1, "file:///t.txt"))["result"].is_null());
}

TEST_F(SessionTest, HoverGivesDefinitionsAndUsage) {
  initialize();
  open("a bloke and a cop");
  std::string bloke = call("textDocument/hover", at(0, 3))["result"]["contents"]["value"];
  // Both checks look for a piece of the Markdown and not the whole of it, but they do depend on
  // the wording in the English thesaurus.
  EXPECT_NE(bloke.find("- a boy or man: chap, fellow"), std::string::npos) << bloke;
  std::string cop = call("textDocument/hover", at(0, 15))["result"]["contents"]["value"];
  EXPECT_NE(cop.find("- *colloquialism* "), std::string::npos) << cop;
}

TEST_F(SessionTest, QuickFixesComeFromTheTaggedPartOfSpeech) {
  // Without a working tagger there is no part of speech to choose by, so the test is skipped with
  // the tagger's own error and does not fail.
  if (!Tagger::shared().ready()) GTEST_SKIP() << Tagger::shared().error();
  initialize();
  open("The run was long.\nThey run home.\nwell-known");
  ReplacementOptions options;
  options.related = true;
  options.sense = Sense::kAny;
  // The expected titles come from a finder set up here, not from a fixed list, so the test holds
  // when the thesaurus data changes. It does require these options and the arguments below to
  // match what the session uses.
  ReplacementFinder finder(english(), options);
  auto titles = [](const std::vector<Replacement>& found) {
    std::vector<std::string> out;
    for (const Replacement& r : found) out.push_back("Replace with " + r.text);
    return out;
  };
  std::vector<std::string> noun = actionTitles(0, 5);
  std::vector<std::string> verb = actionTitles(1, 6);
  ASSERT_FALSE(noun.empty());
  EXPECT_EQ(noun, titles(finder.replacementsFor("run", 4, 12, WordClass::kNoun)));
  EXPECT_EQ(verb, titles(finder.replacementsFor("run", 4, 12, WordClass::kVerb)));
  // Without this the test would also pass if both lists ignored the word class.
  EXPECT_NE(noun, verb);
  // A word the tagger cuts in parts has the form's choice.
  EXPECT_EQ(actionTitles(2, 1), titles(finder.replacementsFor("well-known", 4, 12)));
}

TEST_F(SessionTest, AQuickFixReplacesExactlyTheWord) {
  initialize();
  open("one\n  Happy day");
  Json answer = call("textDocument/codeAction",
                     {{"textDocument", {{"uri", "file:///t.md"}}},
                      {"range", {{"start", {{"line", 1}, {"character", 1}}}, {"end", {{"line", 1}, {"character", 8}}}}},
                      {"context", Json::object()}});
  ASSERT_FALSE(answer["result"].empty()) << answer;
  // The edits are grouped by document URI, and the first action has its edit for this document at
  // index 0.
  Json edit = answer["result"][0]["edit"]["changes"]["file:///t.md"][0];
  EXPECT_EQ(edit["range"], Json::parse(R"({"start":{"line":1,"character":2},"end":{"line":1,"character":7}})"));
  EXPECT_EQ(edit["newText"], "Felicitous");
  // A selection of more than one word gets none.
  answer = call("textDocument/codeAction",
                {{"textDocument", {{"uri", "file:///t.md"}}},
                 {"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 1}, {"character", 11}}}}},
                 {"context", Json::object()}});
  EXPECT_TRUE(answer["result"].empty());
}

TEST_F(SessionTest, CompletionReplacesTheWordBeforeTheCursor) {
  initialize();
  open("so happy");
  // Character 8 is the end of the line, just after "happy", so the edit must reach back to the
  // word's start at 3.
  Json items = call("textDocument/completion", at(0, 8))["result"]["items"];
  ASSERT_FALSE(items.empty());
  // Editors filter the items against the text already typed. A synonym wouldn't match "happy", so
  // each item needs the original word as its filter text to be shown.
  EXPECT_EQ(items[0]["filterText"], "happy");
  EXPECT_EQ(items[0]["textEdit"]["range"]["start"]["character"], 3);
  EXPECT_EQ(items[0]["textEdit"]["newText"], items[0]["label"]);
  EXPECT_TRUE(call("textDocument/completion", at(0, 5))["result"]["items"].empty())
      << "the cursor inside a word";
}

TEST_F(SessionTest, IncrementalAndFullChanges) {
  initialize();
  open("a\nb\n");
  notify("textDocument/didChange",
         {{"textDocument", {{"uri", "file:///t.md"}, {"version", 2}}},
          {"contentChanges",
           {{{"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 1}}}}},
             {"text", "so happy"}},
            {{"range", {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
             {"text", "glad"}}}}});
  EXPECT_EQ(call("textDocument/hover", at(1, 4))["result"]["range"]["start"]["character"], 3);
  EXPECT_FALSE(call("textDocument/hover", at(2, 1))["result"].is_null());
  notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///t.md"}}},
                                    {"contentChanges", {{{"text", "x"}}}}});
  EXPECT_EQ(call("textDocument/hover", at(1, 0))["error"]["code"], -32602) << "one line now";
}

TEST_F(SessionTest, BadRequestsGetErrorsAndTheSessionGoesOn) {
  initialize();
  open("happy");
  struct Case {
    const char* name;
    std::string message;
    int code;
  };
  // The codes are those of JSON-RPC: -32700 for text that can't be parsed, -32600 for an invalid
  // request, -32601 for an unknown method and -32602 for bad parameters.
  const Case kCases[] = {
      {"no JSON", "{\"jsonrpc\":", -32700},
      {"not an object", "[1,2]", -32600},
      {"no jsonrpc", R"({"id":1,"method":"shutdown"})", -32600},
      {"a method that is no string", R"({"jsonrpc":"2.0","id":1,"method":3})", -32600},
      {"an id that is an object", R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})", -32600},
      {"unknown method", R"({"jsonrpc":"2.0","id":1,"method":"textDocument/rename"})", -32601},
      {"no params", R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover"})", -32602},
      {"a document never opened",
       R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///no"},"position":{"line":0,"character":0}}})",
       -32602},
      {"a line past the end",
       R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///t.md"},"position":{"line":1,"character":0}}})",
       -32602},
      {"a negative character",
       R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///t.md"},"position":{"line":0,"character":-1}}})",
       -32602},
      {"a line that is a string",
       R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///t.md"},"position":{"line":"0","character":0}}})",
       -32602},
      {"an unknown command",
       R"({"jsonrpc":"2.0","id":1,"method":"workspace/executeCommand","params":{"command":"rm","arguments":[]}})",
       -32602},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The raw text goes straight to the session, because send() takes a Json value and couldn't
    // carry the broken cases. Each must give exactly one message, an error.
    std::vector<std::string> out = session_.handle(c.message);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Json::parse(out[0])["error"]["code"], c.code) << out[0];
  }
  // A notification that goes wrong is logged.
  std::vector<Json> logged = send({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                                   {"params", {{"textDocument", {{"uri", "file:///no"}}}}}});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["method"], "window/logMessage");
  // After all these errors the document opened at the start is still there and answers.
  EXPECT_FALSE(call("textDocument/hover", at(0, 1))["result"].is_null());
}

TEST_F(SessionTest, LookupCommandReturnsTheLookupShape) {
  initialize();
  open("so happy");
  // The command takes either a word, or a URI and a position. With the word "ran" the entry is
  // found under its base, "run".
  Json byWord = call("workspace/executeCommand", {{"command", "quorlex.lookup"}, {"arguments", {"ran"}}});
  EXPECT_EQ(byWord["result"]["entries"][0]["found"], "run");
  Json byPlace = call("workspace/executeCommand",
                      {{"command", "quorlex.lookup"},
                       {"arguments", {"file:///t.md", {{"line", 0}, {"character", 4}}}}});
  // Character 4 is inside "happy", so the word is read from the open document.
  EXPECT_EQ(byPlace["result"]["word"], "happy");
}

TEST_F(SessionTest, CancelledRequestsAndShutdown) {
  initialize();
  open("happy");
  std::vector<std::string> batch = {
      R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///t.md"},"position":{"line":0,"character":0}}})",
      R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":7}})"};
  // The two messages have to go in together: the cancellation comes after the request it names and
  // can only work if the batch is looked through before the hover is answered. The one reply is
  // for id 7, with the protocol's code for a cancelled request.
  std::vector<std::string> out = session_.handleBatch(batch);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Json::parse(out[0])["error"]["code"], -32800);
  // The exit code tells whether shutdown was asked for: it is 1 until then, and 0 at the end of
  // this test.
  EXPECT_EQ(session_.exitCode(), 1);
  EXPECT_TRUE(call("shutdown", nullptr)["result"].is_null());
  // After shutdown any further request is invalid; only the exit notification is still expected.
  EXPECT_EQ(call("textDocument/hover", at(0, 0))["error"]["code"], -32600);
  notify("exit", nullptr);
  EXPECT_TRUE(session_.exited());
  EXPECT_EQ(session_.exitCode(), 0);
}

TEST(SessionThesauri, ChosenByNameFromTheClient) {
  // Both names lead to the same thesaurus, as only the choice by name matters here.
  Session session({{"en", &english()}, {"other", &english()}});
  std::vector<std::string> out = session.handle(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},"initializationOptions":{"thesaurus":"nope"}}})");
  // An unknown name doesn't make initialize fail: its answer comes first and a message for the
  // user second.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(Json::parse(out[1])["method"], "window/showMessage");
  out = session.handle(
      R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"quorlex":{"thesaurus":"other"}}}})");
  // A known name is taken over without a word to the client.
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace quorlex::lsp

/*
 * Holds checkPair to its exact wording: index and data texts are written to a temporary folder,
 * and the problems and summary that come back are compared with literal strings. Many cases are
 * small edits of one clean pair, so changing a byte of that pair shifts the offsets and line
 * numbers expected in the others. check() takes the folder out of the texts, which lets the
 * expectations be written down beforehand. Faults in the content come back in the report, whereas
 * a file that cannot be read ends in a ThesaurusError, which the last test provokes by calling
 * checkPair directly.
 */
#include "service/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/thesaurus.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using quorlex::testing::TempDir;

// The pair every broken case starts from: "cat" at byte 6 (data line 2) and "dog" at
// byte 45 (data line 5).
const std::string kData = "UTF-8\ncat|2\n(noun)|feline|kitty\n(verb)|vomit\ndog|1\n(noun)|hound\n";
const std::string kIndex = "UTF-8\n2\ncat|6\ndog|45\n";

struct Result {
  std::vector<std::string> problems;  // with the folder taken out of each path
  std::string summary;
};

// Each call overwrites the same two files, so one TempDir can serve many cases in turn. An
// exception from checkPair passes through to the caller.
Result check(const TempDir& dir, const std::string& index, const std::string& data) {
  dir.write("t.idx", index);
  dir.write("t.dat", data);
  CheckReport report = checkPair(dir.file("t.idx"), dir.file("t.dat"));
  Result result;
  const std::string folder = dir.path() + "/";
  auto local = [&](std::string text) {
    // The search starts over after each erase and ends when the folder no longer occurs, so a text
    // that names both files, as the summary does, loses both prefixes.
    for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    return text;
  };
  for (const std::string& problem : report.problems) result.problems.push_back(local(problem));
  result.summary = local(report.summary);
  return result;
}

TEST(Check, ReportsEveryKindOfProblemWhereTheLibraryMeetsIt) {
  struct Case {
    const char* name;
    // A text with a NUL needs a std::string made with an explicit length, as in ("\0x|1\n", 5);
    // made from the bare literal it would stop at the NUL.
    std::string index;
    std::string data;
    // The full list in the order reported, empty for a pair that passes. Whole vectors are
    // compared, so an extra, lost or reordered problem fails the case. Index problems stand before
    // data problems.
    std::vector<std::string> problems;
  };
  // One more space makes 200 bytes: a piece of 199 leaves only the LF, which reads as an empty
  // line and ends the index. Two more make 201: the rest is a space and the LF, which is not empty
  // but has no bar, so it is skipped and "dog" is still read.
  const std::string pad193(193, ' ');  // "cat|6" and the padding fill 198 bytes, 199 with the LF
  const std::string meaning16374 = "(noun)|" + std::string(16374, 'a');  // 16,381 bytes, 16,382 with the LF
  // 4294967302 is 2^32 + 6 and -4294967290 is -2^32 + 6, so the low 32 bits of both give 6, where
  // "cat" stands. "\xE9" is a literal apart from "clair" because the hex escape would take in the
  // 'c' as a digit; as an unsigned byte, 0xE9 sorts after 'z' (0x7A). The NUL put inside a synonym
  // moves "dog" from 45 to 46. An entry missing from the index is no problem, and its lines are
  // not counted as meanings of "dog".
  const Case cases[] = {
      {"clean", kIndex, kData, {}},
      {"CRLF pair", "UTF-8\r\n2\r\ncat|7\r\ndog|49\r\n",
       "UTF-8\r\ncat|2\r\n(noun)|feline|kitty\r\n(verb)|vomit\r\ndog|1\r\n(noun)|hound\r\n", {}},
      {"no final line ends", "UTF-8\n2\ncat|6\ndog|45", kData.substr(0, kData.size() - 1), {}},
      {"empty lines after the last entry", kIndex + "\n\n", kData, {}},
      {"byte-order mark", "\xEF\xBB\xBF" + kIndex, kData, {}},
      {"another known character set", "ISO8859-2\n2\ncat|6\ndog|45\n", kData, {}},
      {"unknown character set", "NO-SUCH-SET\n2\ncat|6\ndog|45\n", kData,
       {"t.idx:1: unknown character set \"NO-SUCH-SET\""}},
      {"no character set", "\n2\ncat|6\ndog|45\n", kData, {"t.idx:1: unknown character set \"\""}},
      {"empty index", "", kData, {"t.idx:1: empty index: no character set line and no count line"}},
      {"no count line", "UTF-8\n", kData, {"t.idx:2: no count line"}},
      {"count too high", "UTF-8\n3\ncat|6\ndog|45\n", kData,
       {"t.idx:2: declared count 3 differs from the 2 entries that follow"}},
      {"count too low", "UTF-8\n1\ncat|6\ndog|45\n", kData,
       {"t.idx:2: declared count 1 differs from the 2 entries that follow; the library loads only the first 1"}},
      {"negative count", "UTF-8\n-2\ncat|6\ndog|45\n", kData,
       {"t.idx:2: declared count -2 differs from the 2 entries that follow; "
        "the library refuses a negative count"}},
      {"line without bar", "UTF-8\n2\ncat|6\nstray\ndog|45\n", kData, {"t.idx:4: line without '|' is skipped"}},
      {"empty line ends the index", "UTF-8\n2\ncat|6\n\ndog|45\n", kData,
       {"t.idx:2: declared count 2 differs from the 1 entry that follows",
        "t.idx:4: line reads as empty, which ends the index: line 5 is never read"}},
      {"NUL ends the index", "UTF-8\n3\ncat|6\n" + std::string("\0x|1\n", 5) + "dog|45\nend|0\n", kData,
       {"t.idx:2: declared count 3 differs from the 1 entry that follows",
        "t.idx:4: NUL byte at column 1: the library reads the line only up to it",
        "t.idx:4: line reads as empty, which ends the index: lines 5 to 6 are never read"}},
      {"NUL inside a synonym", "UTF-8\n2\ncat|6\ndog|46\n",
       "UTF-8\ncat|2\n(noun)|fe" + std::string("\0", 1) + "line|kitty\n(verb)|vomit\ndog|1\n(noun)|hound\n",
       {"t.dat:3: NUL byte at column 10: the library reads the line only up to it"}},
      {"offset that wraps in 32 bits", "UTF-8\n2\ncat|4294967302\ndog|45\n", kData,
       {"t.idx:3: offset 4294967302 does not fit in 32 bits: the library reads it as 6"}},
      {"negative offset", "UTF-8\n2\ncat|-4294967290\ndog|45\n", kData,
       {"t.idx:3: offset -4294967290 does not fit in 32 bits: the library reads it as 6"}},
      {"a long index line is named once", "UTF-8\n2\ncat|6\n" + std::string(1000, 'x') + "\ndog|45\n", kData,
       {"t.idx:4: line of 1001 bytes (line end included) is longer than the 199 the library reads in one piece",
        "t.idx:4: line without '|' is skipped"}},
      {"out of byte order", "UTF-8\n2\ndog|45\ncat|6\n", kData,
       {"t.idx:4: \"cat\" is out of byte order: it sorts before \"dog\" on line 3"}},
      {"bytes compare unsigned", "UTF-8\n2\n\xE9" "clair|6\nzebra|24\n",
       "UTF-8\n\xE9" "clair|1\n(noun)|a\nzebra|1\n(noun)|b\n",
       {"t.idx:4: \"zebra\" is out of byte order: it sorts before \"\xE9" "clair\" on line 3"}},
      {"duplicate words", "UTF-8\n4\ncat|6\ncat|6\ndog|45\ncat|6\n", kData,
       {"t.idx:3: \"cat\" appears 3 times (lines 3, 4, 6)",
        "t.idx:6: \"cat\" is out of byte order: it sorts before \"dog\" on line 5"}},
      {"offset past the end", "UTF-8\n2\ncat|6\ndog|999\n", kData,
       {"t.idx:4: offset 999 of \"dog\" is past the end of the data file (64 bytes)"}},
      {"offset inside a line", "UTF-8\n2\ncat|7\ndog|45\n", kData,
       {"t.idx:3: offset 7 of \"cat\" falls inside data line 2, not at its start"}},
      {"offset at a meaning line", "UTF-8\n2\ncat|12\ndog|45\n", kData,
       {"t.idx:3: offset 12 of \"cat\" points at data line 3, which begins \"(noun)|\", not \"cat|\""}},
      {"offset at another word", "UTF-8\n2\ncat|6\ndog|6\n", kData,
       {"t.idx:4: offset 6 of \"dog\" points at data line 2, which begins \"cat|\", not \"dog|\""}},
      {"offset at a line without bar", "UTF-8\n2\ncat|6\ndog|45\n",
       "UTF-8\ncat|2\n(noun)|feline|kitty\n(verb)|vomit\ndog.1\n(noun)|hound\n",
       {"t.idx:4: offset 45 of \"dog\" points at data line 5, which holds no '|'",
        "t.dat:2: header \"cat|2\" announces 2 meaning lines, but 4 follow before the end of the file"}},
      {"header count too high", kIndex, "UTF-8\ncat|3\n(noun)|feline|kitty\n(verb)|vomit\ndog|1\n(noun)|hound\n",
       {"t.dat:2: header \"cat|3\" announces 3 meaning lines, but 2 follow before the next entry on line 5"}},
      {"entry the index leaves out", kIndex, kData + "emu|1\n(noun)|bird\n", {}},
      {"last header count too low", kIndex, kData + "(noun)|pursue\n",
       {"t.dat:5: header \"dog|1\" announces 1 meaning line, but 2 follow before the end of the file"}},
      {"index line of 199 bytes", "UTF-8\n2\ncat|6" + pad193 + "\ndog|45\n", kData, {}},
      {"index line of 200 bytes", "UTF-8\n2\ncat|6" + pad193 + " \ndog|45\n", kData,
       {"t.idx:2: declared count 2 differs from the 1 entry that follows",
        "t.idx:3: line of 200 bytes (line end included) is longer than the 199 the library reads in one piece",
        "t.idx:3: line reads as empty, which ends the index: line 4 is never read"}},
      {"index line of 201 bytes", "UTF-8\n2\ncat|6" + pad193 + "  \ndog|45\n", kData,
       {"t.idx:3: line of 201 bytes (line end included) is longer than the 199 the library reads in one piece",
        "t.idx:3: line without '|' is skipped"}},
      {"data line of 16,382 bytes", kIndex, kData.substr(0, 51) + meaning16374 + "\n", {}},
      {"data line of 16,383 bytes", kIndex, kData.substr(0, 51) + meaning16374 + "a\n",
       {"t.dat:6: line of 16383 bytes (line end included) is longer than the 16382 "
        "the library reads in one piece"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result result = check(dir, c.index, c.data);
    EXPECT_EQ(result.problems, c.problems);
  }
}

TEST(Check, SummarisesTheResult) {
  TempDir dir;
  Result clean = check(dir, kIndex, kData);
  EXPECT_EQ(clean.summary, "t.idx and t.dat: 2 entries, no problems");
  // The summary counts the entries that follow, 2, and not the declared 3.
  Result one = check(dir, "UTF-8\n3\ncat|6\ndog|45\n", kData);
  EXPECT_EQ(one.summary, "t.idx and t.dat: 2 entries, 1 problem");
  // Two independent problems: a count of 1 before two entries, and "cat" after "dog". The summary
  // still counts both entries, although the library would load only the first.
  Result two = check(dir, "UTF-8\n1\ndog|45\ncat|6\n", kData);
  EXPECT_EQ(two.summary, "t.idx and t.dat: 2 entries, 2 problems");
}

TEST(Check, FailsOnAFileItCannotRead) {
  TempDir dir;
  std::string idx = dir.write("t.idx", kIndex);
  std::string dat = dir.write("t.dat", kData);
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would not return; the
  // calls below therefore run under expectNoWait.
  std::string fifo = dir.makeFifo("fifo");
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
    std::string error;
  };
  // Each case spoils one file and leaves the other good, so the path that opens the message shows
  // which of the two was refused.
  const Case cases[] = {
      {"no index", dir.file("none.idx"), dat, dir.file("none.idx") + ": No such file or directory"},
      {"no data", idx, dir.file("none.dat"), dir.file("none.dat") + ": No such file or directory"},
      {"index is a folder", dir.path(), dat, dir.path() + ": Is a directory"},
      {"data is a FIFO", idx, fifo, fifo + ": not a thesaurus file: it is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quorlex::testing::expectNoWait(fifo, [&] {
      try {
        checkPair(c.idx, c.dat);
        // Reached only if checkPair returns: an unreadable file must not come back as a report
        // that lists problems.
        ADD_FAILURE() << "checked";
      } catch (const ThesaurusError& error) {
        // c.error is a std::string, so this compares the text and not two pointers, and the
        // message has to match in full.
        EXPECT_EQ(error.what(), c.error);
      }
    });
  }
}

}  // namespace
}  // namespace quorlex

/*
 * Checks that two readers, FileLineReader over a descriptor and takeLine over bytes in memory,
 * split text into the same lines as a literal table. Where the input holds no NUL, fgets followed
 * by mychomp must agree as well. Three helpers turn each way of reading into a vector of strings
 * so that the results compare directly. The remaining tests cover the end of the file, starting
 * positions and directories.
 */
#include "core/line_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/wordvane.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

using testing::TempDir;

// The lines fgets(buf, nc) and the line-end rule give, read by the C library itself.
std::vector<std::string> linesByFgets(const std::string& path, int nc) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "r");
  std::vector<char> buf(static_cast<std::size_t>(nc));
  while (std::fgets(buf.data(), nc, f) != nullptr) {
    mychomp(buf.data());
    lines.emplace_back(buf.data());
  }
  std::fclose(f);
  return lines;
}

// A length of 0 is an empty line and only a negative one ends the input, hence the >= 0. The
// descriptor is opened and closed here, around the reader's use of it.
std::vector<std::string> linesByReader(const std::string& path, int nc, std::uint64_t from = 0) {
  std::vector<std::string> lines;
  int fd = open(path.c_str(), O_RDONLY);
  FileLineReader reader(fd, from);
  const char* text = nullptr;
  for (int n; (n = reader.readLine(nc, &text)) >= 0;) lines.emplace_back(text, static_cast<std::size_t>(n));
  close(fd);
  return lines;
}

std::vector<std::string> linesByTakeLine(const std::string& bytes, int nc) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < bytes.size();) {
    LinePiece piece = takeLine(bytes.data() + pos, bytes.size() - pos, nc);
    lines.emplace_back(piece.text, piece.length);
    // The step is the bytes consumed, not the text length, since line ends and cut-off text count
    // too: "abc\r\n" gives length 3 but consumes 5.
    pos += piece.consumed;
  }
  return lines;
}

TEST(LineReader, ReadsAsFgetsAndTheLineEndRuleDo) {
  struct Case {
    const char* name;
    std::string bytes;
    // Counts the terminating NUL as fgets does, so a piece holds at most nc - 1 bytes.
    int nc;
    std::vector<std::string> lines;
  };
  const std::string longLine(20000, 'x');
  // With a limit of 5, "abc\rdefg\n" splits into "abc\r", "defg" and "\n"; the first loses its CR
  // and the last becomes an empty line. The line-end rule also looks at the second to last byte,
  // which is why "a\rb" gives just "a".
  const std::vector<Case> cases = {
      {"crlf", "abc\r\n", 200, {"abc"}},
      {"lf", "abc\n", 200, {"abc"}},
      {"cr alone is no line end for the reader", "abc\rdef\n", 200, {"abc\rdef"}},
      {"cr then eof", "abc\r", 200, {"abc"}},
      {"only lf", "\n", 200, {""}},
      {"cr second to last at eof", "a\rb", 200, {"a"}},
      {"long line in pieces", "abcdefg\n", 5, {"abcd", "efg"}},
      {"piece ending in cr", "abc\rdefg\n", 5, {"abc", "defg", ""}},
      {"nul cuts the line", std::string("ab\0cd\nef\n", 9), 200, {"ab", "ef"}},
      {"empty lines", "\n\na\n", 200, {"", "", "a"}},
      {"no final line end", "one\ntwo", 200, {"one", "two"}},
      {"cr-only file", "a\rb\rc\r", 200, {"a\rb\rc"}},
      {"data limit", longLine + "\nend\n", kDataLineLimit,
       {std::string(16382, 'x'), std::string(20000 - 16382, 'x'), "end"}},
      {"empty file", "", 200, {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.write("lines", c.bytes);
    EXPECT_EQ(linesByReader(path, c.nc), c.lines);
    EXPECT_EQ(linesByTakeLine(c.bytes, c.nc), c.lines);
    // NULs make fgets' own length ambiguous; elsewhere the C library must agree.
    if (c.bytes.find('\0') == std::string::npos) {
      EXPECT_EQ(linesByFgets(path, c.nc), c.lines);
    }
  }
}

TEST(LineReader, EndOfFileLeavesTheLineAlone) {
  TempDir dir;
  std::string path = dir.write("one", "old\n");
  int fd = open(path.c_str(), O_RDONLY);
  FileLineReader reader(fd, 0);
  const char* text = nullptr;
  ASSERT_EQ(reader.readLine(200, &text), 3);
  const char* held = text;
  // At the end both the caller's pointer and the bytes behind it must stay as the last successful
  // read left them.
  EXPECT_EQ(reader.readLine(200, &text), -1);
  EXPECT_EQ(text, held);
  EXPECT_EQ(std::string(text, 3), "old");
  close(fd);
}

TEST(LineReader, StartsAtAPositionAndKnowsWhatRemains) {
  TempDir dir;
  std::string path = dir.write("pos", "skip\nhead|3\nx\ny\n");
  // "skip\n" is 5 bytes, so reading from 5 begins exactly at "head|3". A start past the end yields
  // no lines.
  EXPECT_EQ(linesByReader(path, 200, 5), (std::vector<std::string>{"head|3", "x", "y"}));
  EXPECT_EQ(linesByReader(path, 200, 1000), std::vector<std::string>{});

  int fd = open(path.c_str(), O_RDONLY);
  FileLineReader reader(fd, 5);
  const char* text = nullptr;
  ASSERT_EQ(reader.readLine(200, &text), 6);
  // After the header, "x\ny\n" is left: 4 bytes, line ends included.
  EXPECT_TRUE(reader.holdsAtLeast(4));
  EXPECT_FALSE(reader.holdsAtLeast(5));
  close(fd);
}

// A directory can be opened read-only, but reading from it fails; the reader reports that just
// like the end of a file.
TEST(LineReader, ADirectoryReadsAsNothing) {
  TempDir dir;
  int fd = open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  FileLineReader reader(fd, 0);
  const char* text = nullptr;
  EXPECT_EQ(reader.readLine(200, &text), -1);
  EXPECT_FALSE(reader.holdsAtLeast(1));
  close(fd);
}

}  // namespace
}  // namespace quorlex

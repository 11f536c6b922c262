/*
 * Runs the index builder on small hand-made data files and compares the index text, or the error
 * message, character for character. DataFile supplies both the input and the expected offsets, and
 * the finished index is then opened with Wordvane to show that its offsets lead back to the right
 * entries. The failure tests cover malformed text, a missing file and an offset too large for 32
 * bits. Two further tests check writeFileAtomically on its own: contents, permissions and what
 * stays in the folder.
 */
#include "tools/index_builder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/wordvane.h"
#include "tests/testing/temp_dir.h"
#include "tools/atomic_file.h"

namespace quorlex::tools {
namespace {

using quorlex::testing::readFile;
using quorlex::testing::TempDir;

// A data file written piece by piece, remembering where each entry's header starts.
struct DataFile {
  std::string bytes;
  std::vector<std::size_t> headers;  // byte positions

  DataFile& line(const std::string& text, const char* end = "\n") {
    bytes += text + end;
    return *this;
  }
  // The position is taken before the header is appended, so it is the header's first byte. After
  // "ISO8859-1\r\n", 9 + 2 bytes, the first entry is recorded at 11.
  DataFile& entry(const std::string& header, const char* end = "\n") {
    headers.push_back(bytes.size());
    return line(header, end);
  }
  // Counts entries in the order they were added, not in index order, and gives decimal text ready
  // to paste into an expected index line.
  std::string offset(std::size_t i) const { return std::to_string(headers[i]); }
};

// Flattens the synonyms of all meanings into one list and returns the number of meanings through
// the pointer. The strings are copied before the cleanup call, so the result does not depend on
// the library's list. With no meanings the loop never touches the list, which may still be null.
std::vector<std::string> synonymsOf(const Wordvane& th, const std::string& word, int* meanings) {
  mentry* list = nullptr;
  *meanings = th.Lookup(word.c_str(), static_cast<int>(word.size()), &list);
  std::vector<std::string> synonyms;
  for (int i = 0; i < *meanings; ++i) {
    for (int k = 0; k < list[i].nsyn; ++k) synonyms.emplace_back(list[i].synlist[k]);
  }
  th.CleanUpAfterLookup(&list, *meanings);
  return synonyms;
}

// The index lists every entry in unsigned byte order, duplicates in file order, at the
// byte positions of their headers, and the library finds each word through it.
TEST(IndexBuilder, IndexesEveryEntryInByteOrderAndLooksUpThroughTheLibrary) {
  const std::string longLine = "(noun)|" + std::string(20000, 'a');  // past the library's 16,382
  DataFile dat;
  dat.line("ISO8859-1", "\r\n")
      .entry("zebra|1", "\r\n").line("(noun)|equine", "\r\n")
      .entry("apple|2").line("(noun)|fruit").line("(noun)|pome")
      .entry("\xE9" "clair|1").line("(noun)|pastry")  // 0xE9 sorts after 'z'
      .entry("apple|1").line("(noun)|tree")
      .entry("none|0")
      .entry("|1").line("(noun)|nothing")
      .entry("long|1").line(longLine)
      .entry("tail|1").line("(noun)|end", "");  // no line end at all
  TempDir dir;
  std::string datPath = dir.write("th.dat", dat.bytes);

  std::string index;
  std::string error;
  ASSERT_EQ(buildIndex(datPath, &index, &error), Status::kOk) << error;
  // The empty word sorts first, and the two apple lines keep file order, entry 1 before entry 3.
  // 0xE9 is 233 unsigned and so follows 'z' (122); compared as a signed char it would be -23 and
  // come first.
  EXPECT_EQ(index, "ISO8859-1\n8\n|" + dat.offset(5) + "\napple|" + dat.offset(1) + "\napple|" + dat.offset(3) +
                       "\nlong|" + dat.offset(6) + "\nnone|" + dat.offset(4) + "\ntail|" + dat.offset(7) +
                       "\nzebra|" + dat.offset(0) + "\n\xE9" "clair|" + dat.offset(2) + "\n");

  std::string idxPath = dir.write("th.idx", index);
  Wordvane th(idxPath.c_str(), datPath.c_str());
  ASSERT_STREQ(th.get_th_encoding(), "ISO8859-1");
  struct Case {
    std::string word;
    int meanings;
    std::vector<std::string> synonyms;
  };
  // The meaning prefix "(noun)|" takes 7 bytes of the 16,382-byte first piece, which leaves 16,375
  // letters for the long word's synonym.
  const Case cases[] = {
      {"zebra", 1, {"equine"}},
      {"\xE9" "clair", 1, {"pastry"}},
      {"none", 0, {}},
      {"", 1, {"nothing"}},
      {"long", 1, {std::string(16382 - 7, 'a')}},  // the library's first piece of the line
      {"tail", 1, {"end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    int meanings = 0;
    // This call also fills in the meaning count, so it has to come before the check on that count.
    EXPECT_EQ(synonymsOf(th, c.word, &meanings), c.synonyms);
    EXPECT_EQ(meanings, c.meanings);
  }
  int meanings = 0;
  std::vector<std::string> apple = synonymsOf(th, "apple", &meanings);
  // Two index lines carry this word and either entry is accepted, but a mix of both entries'
  // synonyms is not.
  EXPECT_TRUE(apple == std::vector<std::string>({"fruit", "pome"}) ||
              apple == std::vector<std::string>({"tree"}));
}

TEST(IndexBuilder, RejectsHeadersItCannotParse) {
  struct Case {
    const char* name;
    std::string data;
    std::string error;  // after "PATH:"
  };
  // Line numbers count from 1. A count that is too large is reported at its header, while one that
  // is too small shows up later, when the surplus meaning line is taken for a header. The huge
  // count does not fit in 64 bits, so the message has to repeat its digits exactly.
  static const Case cases[] = {
      {"empty file", "", "1: empty file: a data file begins with its encoding line"},
      {"no bar", "UTF-8\ncat\n", "2: \"cat\" is not an entry header \"word|count\""},
      {"no count", "UTF-8\ncat|\n", "2: \"cat|\" is not an entry header \"word|count\""},
      {"negative count", "UTF-8\ncat|-1\n", "2: \"cat|-1\" is not an entry header \"word|count\""},
      {"count and text", "UTF-8\ncat|1 x\n(noun)|a\n", "2: \"cat|1 x\" is not an entry header \"word|count\""},
      {"empty line between entries", "UTF-8\ncat|1\n(noun)|a\n\ndog|0\n",
       "4: \"\" is not an entry header \"word|count\""},
      {"count too large", "UTF-8\ncat|3\n(noun)|a\n(noun)|b\n",
       "2: header \"cat|3\" announces 3 meaning lines, but the file ends after 2"},
      {"count too small", "UTF-8\ncat|1\n(noun)|a\n(noun)|b\n",
       "4: \"(noun)|b\" is not an entry header \"word|count\""},
      {"huge count", "UTF-8\ncat|99999999999999999999999\n(noun)|a\n",
       "2: header \"cat|99999999999999999999999\" announces 99999999999999999999999 meaning lines, but the "
       "file ends after 1"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.write("bad.dat", c.data);
    // A marker value: a failed build must leave the caller's string as it was.
    std::string index = "untouched";
    std::string error;
    EXPECT_EQ(buildIndex(path, &index, &error), Status::kFileError);
    EXPECT_EQ(error, path + ":" + c.error);
    EXPECT_EQ(index, "untouched");
  }
  std::string index;
  std::string error;
  // A file that cannot be opened has no line to blame, so the message holds the path and the
  // system's reason without a line number.
  EXPECT_EQ(buildIndex(dir.file("missing.dat"), &index, &error), Status::kFileError);
  EXPECT_EQ(error, dir.file("missing.dat") + ": No such file or directory");
}

// An entry past 4 GiB cannot be written as an index offset: the library would read a
// wrapped-around position. The data lives in untouched anonymous pages, which cost no memory.
TEST(IndexBuilder, RejectsAnEntryBeyondTheLargestOffset) {
  const std::string head = "UTF-8\na|1\n(noun)|";
  const std::string tail = "\nb|0\n";
  // The cast comes before the shift because shifting a 32-bit int by 32 is undefined. The 64 spare
  // bytes put the last header at 4294967356, 61 past the largest offset; wrapped to 32 bits it
  // would read as 60.
  const std::size_t size = (std::size_t{1} << 32) + 64;
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  char* bytes = static_cast<char*>(pages);
  std::memcpy(bytes, head.data(), head.size());
  std::memcpy(bytes + size - tail.size(), tail.data(), tail.size());
  std::string index;
  std::string error;
  EXPECT_EQ(buildIndexFromBytes("big.dat", std::string_view(bytes, size), &index, &error), Status::kFileError);
  EXPECT_EQ(error, "big.dat:4: entry starts at byte " + std::to_string(size - tail.size() + 1) +
                       ", beyond the largest offset an index holds (4294967295)");
  // The builder reads the mapping through a string_view, so it is released only after the call.
  // The checks above are EXPECTs, so a mismatch still reaches this line.
  munmap(pages, size);
}

// Directory iteration has no fixed order; sorting makes the result comparable with a literal list.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNothingElse) {
  TempDir dir;
  std::string path = dir.write("out.idx", "old contents");
  std::string error;
  // The explicit length, 3 + 1 + 5 = 9, keeps the NUL and what follows it; without it the string
  // would end at "new".
  ASSERT_EQ(writeFileAtomically(path, std::string("new\0bytes", 9), &error), Status::kOk) << error;
  EXPECT_EQ(readFile(path), std::string("new\0bytes", 9));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.idx"});
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask can only be read by setting it, so it is put back at once. It belongs to the whole
  // process.
  mode_t mask = umask(0);
  umask(mask);
  // The new file must have the mode an ordinary creation gives: with a mask of 022 that is 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(AtomicFile, FailsWithoutLeavingATemporary) {
  struct Case {
    const char* name;
    std::string path;   // under the temporary folder
    std::string named;  // what the error names
    const char* reason;
  };
  // When the folder is at fault the error names the folder; when the target itself is a directory
  // it names the target.
  static const Case cases[] = {
      {"missing folder", "no/such/out.idx", "no/such", "No such file or directory"},
      {"folder is a file", "file/out.idx", "file", "Not a directory"},
      {"target is a folder", "folder", "folder", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so that a leftover from one cannot show up in another's
    // listing.
    TempDir dir;
    dir.write("file", "x");
    std::filesystem::create_directory(dir.file("folder"));
    std::string error;
    EXPECT_EQ(writeFileAtomically(dir.file(c.path), "bytes", &error), Status::kFileError);
    EXPECT_EQ(error, dir.file(c.named) + ": " + c.reason);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"file", "folder"}));
  }
}

}  // namespace
}  // namespace quorlex::tools

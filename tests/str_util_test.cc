/*
 * Pins down the C-style string helpers, mostly through tables of inputs and exact results, edge
 * cases included. Two of them are also held to a second implementation: mychomp must agree with
 * strippedLength, and parseAtoi with std::atoi.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/str_util.h"
#include "core/wordvane.h"

namespace quorlex {
namespace {

TEST(StrUtil, MychompAppliesTheLineEndRule) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  static const Case cases[] = {
      {"crlf", "abc\r\n", "abc"},
      {"lf", "abc\n", "abc"},
      {"cr", "abc\r", "abc"},
      {"cr second to last ends the text", "a\rb", "a"},
      {"only lf", "\n", ""},
      {"only cr lf", "\r\n", ""},
      {"lone cr", "\r", ""},
      {"two lfs lose one", "ab\n\n", "ab\n"},
      {"cr inside stays", "a\rbc", "a\rbc"},
      {"empty", "", ""},
      {"no line end", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // mychomp writes into its argument, so it gets a copy; the const row is still needed for
    // strippedLength.
    std::string buffer = c.in;
    mychomp(buffer.data());
    // Going through c_str() stops at the terminator, because buffer.size() does not change when
    // mychomp shortens the text.
    EXPECT_EQ(std::string(buffer.c_str()), c.out);
    EXPECT_EQ(strippedLength(c.in.data(), c.in.size()), c.out.size());
  }
}

TEST(StrUtil, IndexOfCharFindsTheFirstByteOrTheEnd) {
  EXPECT_EQ(mystr_indexOfChar("a|b", '|'), 1);
  EXPECT_EQ(mystr_indexOfChar("a|b|c", '|'), 1);
  EXPECT_EQ(mystr_indexOfChar("ab", '|'), -1);
  // Searching for 0 finds the terminator, so the result is the length and not -1.
  EXPECT_EQ(mystr_indexOfChar("ab", 0), 2);
  EXPECT_EQ(mystr_indexOfChar("", 0), 0);
  EXPECT_EQ(mystr_indexOfChar("caf\xc3\xa9", 0xa9 - 256), 4);  // a byte above 127, as char
}

TEST(StrUtil, StrdupCopiesExactly) {
  for (const char* text : {"", "happy", "caf\xc3\xa9|x"}) {
    SCOPED_TRACE(text);
    char* copy = mystrdup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    // The copy belongs to the caller and is released with free, not delete.
    std::free(copy);
  }
}

TEST(StrUtil, ParseAtoiReadsAsTheCLibraryDoes) {
  struct Case {
    std::string text;
    int value;
  };
  static const Case cases[] = {
      {"120", 120},          {"  \t42x", 42},       {"+7", 7},
      {"-1", -1},            {"", 0},               {"abc", 0},
      {"12|34", 12},         {"- 5", 0},            {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},  // long fits it; int truncates
      {"4294967297", 1},
      {"99999999999999999999999", -1},   // saturates at LONG_MAX, then truncates
      {"-99999999999999999999999", 0},   // LONG_MIN truncates to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseAtoi(c.text.data(), c.text.data() + c.text.size()), c.value);
    // The overflow rows need a 64-bit long and a 32-bit int: 4294967297 is 2^32 + 1, whose low 32
    // bits are 1.
    EXPECT_EQ(parseAtoi(c.text.data(), c.text.data() + c.text.size()), std::atoi(c.text.c_str()));
  }
}

}  // namespace
}  // namespace quorlex

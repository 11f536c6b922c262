/*
 * Tests the runtime that lookups rest on: cultures, which lower-case text and convert it to and
 * from a locale's charset, and seeded random draws. The current culture and the seed source follow
 * one pattern: a scoped object installs a value for its own thread, nested scopes cover outer
 * ones, and leaving a scope brings the outer value back. The tests check that pattern with nested
 * blocks and a second thread that is joined at once. The conversion tests use tables of input and
 * exact output, damaged input included. Locales are loaded by name, so those used here must be
 * installed on the system.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/charset.h"
#include "runtime/culture.h"
#include "tests/testing/culture.h"
#include "runtime/random.h"

namespace quorlex {
namespace {

using testing::mustLoad;

TEST(Culture, LowerCasesByItsLocale) {
  struct Case {
    const char* name;
    const char* locale;
    String text;
    String lower;
  };
  static const Case cases[] = {
      {"ascii", "C.UTF-8", L"HaPPY", L"happy"},
      {"latin letters", "C.UTF-8", L"CAFÉ ÆØÅ", L"café æøå"},
      {"greek", "C.UTF-8", L"ΣΟΦΙΑ", L"σοφια"},
      {"dotted I elsewhere", "C.UTF-8", L"I\u0130", L"ii"},
      {"dotless i in Turkish", "tr_TR.UTF-8", L"IRMAK", L"\u0131rmak"},
      {"dotted I in Turkish", "tr_TR.UTF-8", L"\u0130STANBUL", L"istanbul"},
      {"latin-1 locale", "en_US.ISO-8859-1", L"CAFÉ", L"café"},
      {"no case, no change", "C.UTF-8", L"日本 123 ?", L"日本 123 ?"},
      {"empty", "C.UTF-8", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mustLoad(c.locale).toLower(c.text), c.lower);
  }
}

TEST(Culture, NamedLocalesLoadOrFail) {
  struct Case {
    const char* locale;
    const char* charset;  // null: the locale does not exist
  };
  // "ANSI_X3.4-1968" is the name glibc reports for the ASCII charset of the C locale.
  static const Case cases[] = {
      {"C.UTF-8", "UTF-8"},
      {"en_US.ISO-8859-1", "ISO-8859-1"},
      {"tr_TR.UTF-8", "UTF-8"},
      {"C", "ANSI_X3.4-1968"},
      {"xx_NO.UTF-8", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::optional<Culture> culture = Culture::named(c.locale);
    if (c.charset == nullptr) {
      EXPECT_FALSE(culture.has_value());
    } else {
      ASSERT_TRUE(culture.has_value());
      EXPECT_STREQ(culture->charset(), c.charset);
    }
  }
}

TEST(Culture, MovesHandOverTheLocale) {
  Culture turkish = mustLoad("tr_TR.UTF-8");
  Culture other = mustLoad("en_US.ISO-8859-1");
  // The target already holds a Latin-1 locale, so this covers assignment over a loaded culture as
  // well as the hand-over. The dotless i below shows that the Turkish one took its place.
  other = std::move(turkish);
  EXPECT_EQ(other.toLower(L"I"), L"\u0131");
  Culture moved(std::move(other));
  EXPECT_EQ(moved.toLower(L"I"), L"\u0131");
  EXPECT_STREQ(moved.charset(), "UTF-8");
}

// Sets the three variables the C library resolves a locale from, and puts them back.
class ScopedLocaleEnvironment {
 public:
  // A null argument unsets the variable, while "" sets it to the empty string; the cases below
  // need both. The environment belongs to the whole process, so no other thread may read or change
  // it meanwhile.
  ScopedLocaleEnvironment(const char* all, const char* ctype, const char* lang) {
    set("LC_ALL", all);
    set("LC_CTYPE", ctype);
    set("LANG", lang);
  }
  ~ScopedLocaleEnvironment() {
    // A variable that was unset before is removed again and not left as an empty string.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
  ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

 private:
  void set(const char* name, const char* value) {
    const char* old = getenv(name);
    // The old value is copied before the change below, since setenv and unsetenv may invalidate
    // the pointer getenv returned.
    saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }

  // Each variable's name and earlier value; nullopt means it was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Culture, FollowsTheEnvironment) {
  struct Case {
    const char* name;
    const char* all;
    const char* ctype;
    const char* lang;
    const char* charset;
    String lowerI;
  };
  // The charset alone cannot tell tr_TR.UTF-8 from C.UTF-8, so lowerI settles which locale won: in
  // the first row ı can come only from LC_ALL.
  static const Case cases[] = {
      {"LC_ALL first", "tr_TR.UTF-8", "en_US.ISO-8859-1", "C.UTF-8", "UTF-8", L"\u0131"},
      {"then LC_CTYPE", nullptr, "en_US.ISO-8859-1", "tr_TR.UTF-8", "ISO-8859-1", L"i"},
      {"then LANG", nullptr, nullptr, "tr_TR.UTF-8", "UTF-8", L"\u0131"},
      {"an empty LC_ALL counts as unset", "", nullptr, "en_US.ISO-8859-1", "ISO-8859-1", L"i"},
      {"a missing locale gives C", nullptr, nullptr, "xx_NO.UTF-8", "ANSI_X3.4-1968", L"i"},
      {"nothing set gives C", nullptr, nullptr, nullptr, "ANSI_X3.4-1968", L"i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be in place before fromEnvironment reads the variables, and stays until the end of the
    // round.
    ScopedLocaleEnvironment environment(c.all, c.ctype, c.lang);
    Culture culture = Culture::fromEnvironment();
    EXPECT_STREQ(culture.charset(), c.charset);
    EXPECT_EQ(culture.toLower(L"I"), c.lowerI);
  }
}

TEST(Culture, ToAnsiWritesTheCharsetOrQuestionMarks) {
  struct Case {
    const char* name;
    const char* locale;
    String text;
    std::string bytes;
  };
  // The values beyond Unicode need a wchar_t of 32 bits, as on Linux. The nul case gives its
  // length of 3 explicitly, because a plain literal would end at the nul and hide the b.
  static const Case cases[] = {
      {"utf-8 holds everything", "C.UTF-8", L"café ırmak 日本", "caf\xC3\xA9 \xC4\xB1rmak \xE6\x97\xA5\xE6\x9C\xAC"},
      {"latin-1", "en_US.ISO-8859-1", L"café", "caf\xE9"},
      {"not in latin-1", "en_US.ISO-8859-1", L"a€b日", "a?b?"},
      {"ascii only", "C", L"café", "caf?"},
      {"a surrogate is no character", "C.UTF-8", String(L"a") + static_cast<wchar_t>(0xD800) + L"b", "a?b"},
      {"beyond unicode", "C.UTF-8", String(1, static_cast<wchar_t>(0x110000)), "?"},
      {"beyond unicode in latin-1", "en_US.ISO-8859-1", String(1, static_cast<wchar_t>(0x7FFFFFFF)), "?"},
      {"nul is a character", "C.UTF-8", String(L"a\0b", 3), std::string("a\0b", 3)},
      {"more bytes than characters", "C.UTF-8", String(3000, L'é'), [] {
         std::string s;
         // Two bytes for each é make 6000 bytes from 3000 characters, so output space counted in
         // characters would fall short.
         for (int i = 0; i < 3000; ++i) s += "\xC3\xA9";
         return s;
       }()},
      {"empty", "C.UTF-8", L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mustLoad(c.locale).toAnsi(c.text), c.bytes);
  }
}

TEST(Culture, FromAnsiReadsTheCharsetOrReplacementCharacters) {
  struct Case {
    const char* name;
    const char* locale;
    std::string bytes;
    String text;
  };
  // The number of U+FFFD depends on the damage: the surrogate's ED A0 80 gives one for each of its
  // three bytes, while F4 90 80 80 and the five-byte form give one for the whole sequence.
  static const Case cases[] = {
      {"utf-8", "C.UTF-8", "caf\xC3\xA9 \xC4\xB1rmak \xE6\x97\xA5", L"café ırmak 日"},
      {"latin-1", "en_US.ISO-8859-1", "Bistr\xF3 \xC6", L"Bistró Æ"},
      {"latin-1 bytes as utf-8", "C.UTF-8", "Bistr\xF3!", L"Bistr\uFFFD!"},
      {"a byte no utf-8 sequence starts with", "C.UTF-8", "a\xFF" "b", L"a\uFFFDb"},
      {"a sequence cut at the end", "C.UTF-8", "caf\xC3", L"caf\uFFFD"},
      {"a surrogate's sequence", "C.UTF-8", "a\xED\xA0\x80", L"a\uFFFD\uFFFD\uFFFD"},
      {"beyond unicode in four bytes", "C.UTF-8", "a\xF4\x90\x80\x80", L"a\uFFFD"},
      {"beyond unicode in five bytes", "C.UTF-8", "\xF8\x88\x80\x80\x80", L"\uFFFD"},
      {"ascii only", "C", "caf\xE9", L"caf\uFFFD"},
      {"empty", "C.UTF-8", "", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes go in as a C string, so they end at the first nul, unlike toAnsi, which takes a
    // String and keeps nuls.
    EXPECT_EQ(mustLoad(c.locale).fromAnsi(c.bytes.c_str()), c.text);
  }
}

TEST(CurrentCulture, IsSetPerThreadAndScope) {
  const char* outside = currentCulture().charset();
  {
    ScopedCulture turkish(mustLoad("tr_TR.UTF-8"));
    EXPECT_EQ(currentCulture().toLower(L"I"), L"\u0131");
    {
      ScopedCulture latin1(mustLoad("en_US.ISO-8859-1"));
      EXPECT_STREQ(currentCulture().charset(), "ISO-8859-1");
      std::string otherThread;
      // Joined at once, so otherThread is written before it is read. The inner culture there must
      // leave this thread's Latin-1 as it was.
      std::thread([&] {
        ScopedCulture ascii(mustLoad("C"));
        otherThread = currentCulture().charset();
      }).join();
      EXPECT_EQ(otherThread, "ANSI_X3.4-1968");
      EXPECT_STREQ(currentCulture().charset(), "ISO-8859-1");
    }
    EXPECT_EQ(currentCulture().toLower(L"I"), L"\u0131");
  }
  EXPECT_STREQ(currentCulture().charset(), outside);
}

TEST(CurrentCulture, DefaultsToTheEnvironment) {
  // Taken before the Turkish culture is installed, as the value a thread without its own culture
  // should show.
  Culture environment = Culture::fromEnvironment();
  // A fresh thread sees no other thread's ScopedCulture.
  ScopedCulture turkish(mustLoad("tr_TR.UTF-8"));
  std::string charset;
  String lowerI;
  std::thread([&] {
    // Copied into a string, so the comparison after the join does not lean on anything the ended
    // thread held.
    charset = currentCulture().charset();
    lowerI = currentCulture().toLower(L"I");
  }).join();
  EXPECT_EQ(charset, environment.charset());
  EXPECT_EQ(lowerI, environment.toLower(L"I"));
}

// Takes the generator by reference, so a second call goes on where the first stopped instead of
// repeating its draws.
std::vector<int> draws(Random& random, int n, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(random.Next(n));
  return out;
}

// Invalid input is replaced byte by byte here: F4 90 80 80 gives four U+FFFD, where the culture's
// fromAnsi gives one. The expected strings hold one wchar_t per code point, U+1F600 included,
// which needs a 32-bit wchar_t.
TEST(Utf8, ChecksAndDecodes) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    String codePoints;
  } static const kCases[] = {
      {"ASCII", "abc", true, L"abc"},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
       L"\u00E9\u20AC\U0001F600"},
      {"a lone continuation byte", "a\x80z", false, L"a\uFFFDz"},
      {"overlong '/'", "\xC0\xAF", false, L"\uFFFD\uFFFD"},
      {"overlong in three bytes", "\xE0\x80\xAF", false, L"\uFFFD\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", false, L"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, L"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short at the end", "ab\xE2\x82", false, L"ab\uFFFD\uFFFD"},
      {"Latin-1 bytes", "caf\xE9", false, L"caf\uFFFD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidUtf8(c.text), c.valid);
    EXPECT_EQ(utf8ToWide(c.text), c.codePoints);
  }
}

TEST(Random, OneSeedOneSequence) {
  Random a(42);
  Random b(42);
  Random c(43);
  std::vector<int> first = draws(a, 1000, 50);
  EXPECT_EQ(first, draws(b, 1000, 50));
  EXPECT_NE(first, draws(c, 1000, 50));
}

TEST(Random, DrawsStayInRange) {
  // A bound of 1 leaves 0 as the only legal draw, and INT_MAX is the largest bound an int can
  // hold.
  static const int bounds[] = {1, 2, 3, 7, 1000, INT_MAX};
  Random random(1);
  for (int n : bounds) {
    SCOPED_TRACE(n);
    for (int draw : draws(random, n, 2000)) {
      ASSERT_GE(draw, 0);
      ASSERT_LT(draw, n);
    }
  }
  // Zero and negative bounds have no range to draw from and give 0.
  EXPECT_EQ(random.Next(0), 0);
  EXPECT_EQ(random.Next(-5), 0);
}

TEST(Random, DrawsAreUniform) {
  // 30,000 draws over 3 values: each count is 10,000 give or take 82 (one standard
  // deviation), so the bounds fail only for a skewed draw.
  Random random(7);
  int counts[3] = {};
  // The draw is used as an index, so this relies on Next(3) staying within 0 to 2.
  for (int draw : draws(random, 3, 30000)) ++counts[draw];
  for (int count : counts) {
    EXPECT_GT(count, 9500);
    EXPECT_LT(count, 10500);
  }
}

TEST(Random, TimeSeededTakesTheThreadsSeedSource) {
  // Random is taken by value, so each call draws from a fresh start. With a bound of 2^30, five
  // equal draws from two different seeds are practically impossible, so equality shows that the
  // seeds were equal.
  auto firstDraws = [](Random random) { return draws(random, 1 << 30, 5); };
  ScopedSeedSource seven(FixedSeed{7});
  EXPECT_EQ(firstDraws(Random()), firstDraws(Random(7)));
  {
    ScopedSeedSource eight(FixedSeed{8});
    EXPECT_EQ(firstDraws(Random()), firstDraws(Random(8)));
    std::vector<int> otherThread;
    std::thread([&] {
      ScopedSeedSource nine(FixedSeed{9});
      otherThread = firstDraws(Random());
    }).join();
    // The other thread drew from seed 9, and this thread must still be on 8.
    EXPECT_EQ(otherThread, firstDraws(Random(9)));
    EXPECT_EQ(firstDraws(Random()), firstDraws(Random(8)));
  }
  EXPECT_EQ(firstDraws(Random()), firstDraws(Random(7)));
}

TEST(Random, ClockSeedCountsMilliseconds) {
  auto milliseconds = [] {
    // The same clock and rounding as the seed's, or the bounds below would mean nothing.
    // steady_clock only runs forward, so before cannot exceed after; all three may be equal within
    // one millisecond.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  };
  ClockSeed clock;
  std::uint64_t before = milliseconds();
  std::uint64_t seed = clock.seed();
  std::uint64_t after = milliseconds();
  EXPECT_LE(before, seed);
  EXPECT_LE(seed, after);
}

}  // namespace
}  // namespace quorlex

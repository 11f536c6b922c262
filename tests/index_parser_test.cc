// The index parser against a reading of the same text line by line with the C library.
#include "core/index_parser.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/wordvane.h"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

struct Loaded {
  bool negative = false;
  std::string encoding;
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  bool operator==(const Loaded& o) const {
    return negative == o.negative && encoding == o.encoding && entries == o.entries;
  }
};

void PrintTo(const Loaded& l, std::ostream* os) {
  *os << (l.negative ? "negative count" : "encoding '" + l.encoding + "'");
  for (const auto& [word, offset] : l.entries) *os << " [" << word << "|" << offset << "]";
}

// The load done the plain way: fgets into a 200-byte buffer, the line-end rule, strchr
// for the separator, atoi for the numbers.
Loaded readWithTheCLibrary(const std::string& path) {
  Loaded loaded;
  std::FILE* f = std::fopen(path.c_str(), "r");
  char buf[200] = {};
  auto readLine = [&] {
    if (std::fgets(buf, sizeof buf, f) == nullptr) return -1;
    mychomp(buf);
    return static_cast<int>(std::strlen(buf));
  };
  readLine();
  loaded.encoding = buf;
  readLine();
  int declared = std::atoi(buf);
  if (declared < 0) {
    std::fclose(f);
    return Loaded{true, "", {}};
  }
  while (readLine() > 0) {
    char* bar = std::strchr(buf, '|');
    if (static_cast<int>(loaded.entries.size()) < declared && bar != nullptr) {
      *bar = '\0';
      loaded.entries.emplace_back(buf, static_cast<std::uint32_t>(std::atoi(bar + 1)));
    }
  }
  std::fclose(f);
  return loaded;
}

// What loadIndex read from `fd`, with its blocks released.
Loaded loadFrom(int fd) {
  ParsedIndex index;
  IndexStatus status = loadIndex(fd, &index);
  if (status == IndexStatus::kNegativeCount) return Loaded{true, "", {}};
  EXPECT_EQ(status, IndexStatus::kOk);
  if (status != IndexStatus::kOk) return Loaded{};
  Loaded loaded{false, index.encoding, {}};
  for (int i = 0; i < index.count; ++i) loaded.entries.emplace_back(index.list[i], index.offsets[i]);
  std::free(index.encoding);
  std::free(index.words);
  std::free(index.list);
  std::free(index.offsets);
  return loaded;
}

Loaded load(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  Loaded loaded = loadFrom(fd);
  close(fd);
  return loaded;
}

TEST(IndexParser, AgreesWithTheCLibraryOnRandomText) {
  // Texts from the bytes that mean something to the parser, in lines long and short.
  static const char kAlphabet[] = "ab|||\n\n\r0123456789 -+";
  std::mt19937 rng(2026);
  testing::TempDir dir;
  for (int round = 0; round < 3000; ++round) {
    std::string text = round % 2 == 0 ? "E\n" + std::to_string(rng() % 40) + "\n" : "";
    int length = static_cast<int>(rng() % (round % 10 == 0 ? 2000 : 200));
    for (int i = 0; i < length; ++i) {
      text += round % 7 == 0 && rng() % 50 == 0 ? '\0' : kAlphabet[rng() % (sizeof kAlphabet - 1)];
    }
    // Mostly well-formed entries, so that the common shape meets every oddity above.
    for (int i = static_cast<int>(rng() % 30); i > 0; --i) {
      text += std::string(rng() % 12, 'w') + "|" + std::to_string(rng()) + (rng() % 3 ? "\n" : "\r\n");
      if (rng() % 8 == 0) text += std::string(rng() % 300, "x|9"[rng() % 3]);
    }
    if (text.find('\0') != std::string::npos) continue;  // fgets cannot tell where those lines end
    SCOPED_TRACE(::testing::PrintToString(text));
    std::string path = dir.write("t.idx", text);
    ASSERT_EQ(load(path), readWithTheCLibrary(path));
  }
}

TEST(IndexParser, AgreesAcrossChunksOfTheFile) {
  // A few megabytes, so that the reads' chunk edges fall inside lines of every shape.
  std::mt19937 rng(7);
  std::string text = "UTF-8\n100000000\n";
  while (text.size() < (3u << 20)) {
    switch (rng() % 8) {
      case 0: text += std::string(rng() % 180, 'w') + "|" + std::to_string(rng() % 1000) + "\n"; break;
      case 1: text += "no bar here\n"; break;
      case 2: text += "w|" + std::to_string(rng()) + "\r\n"; break;
      case 3: text += "w|12|x\n"; break;
      default: text += std::string(1 + rng() % 20, 'a' + static_cast<char>(rng() % 26)) + "|" +
                       std::to_string(rng() % 100000000) + "\n";
    }
  }
  testing::TempDir dir;
  std::string path = dir.write("t.idx", text);
  Loaded loaded = load(path);
  EXPECT_GT(loaded.entries.size(), 100000u);
  EXPECT_TRUE(loaded == readWithTheCLibrary(path));
}

TEST(IndexParser, AnIndexFromAPipeGrowsItsBlocks) {
  // No size to plan by: the word and entry blocks grow, and the words move with them.
  std::string text = "UTF-8\n100000\n";
  for (int i = 0; i < 60000; ++i) text += "word" + std::to_string(i) + "|" + std::to_string(i * 7) + "\n";
  testing::TempDir dir;
  std::string path = dir.write("t.idx", text);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < text.size();) {
      ssize_t wrote = write(ends[1], text.data() + at, text.size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    close(ends[1]);
  });
  Loaded loaded = loadFrom(ends[0]);
  writer.join();
  close(ends[0]);
  EXPECT_EQ(loaded.entries.size(), 60000u);
  EXPECT_TRUE(loaded == readWithTheCLibrary(path));
}

TEST(IndexParser, LongNumbersAndLongLines) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"eighteen digits", "E\n9\na|123456789012345678\nb|1\n"},
      {"nineteen digits", "E\n9\na|1234567890123456789\nb|1\n"},
      {"past long", "E\n9\na|99999999999999999999999\nb|1\n"},
      {"negative offset", "E\n9\na|-20\nb|+20\nc| 20\n"},
      {"line of 198 bytes", "E\n9\n" + std::string(190, 'w') + "|1234567\nb|1\n"},
      {"line of 199 bytes", "E\n9\n" + std::string(190, 'w') + "|12345678\nb|1\n"},
      {"line of 200 bytes", "E\n9\n" + std::string(190, 'w') + "|123456789\nb|1\n"},
      {"crlf at the piece edge", "E\n9\n" + std::string(190, 'w') + "|1234567\r\nb|1\n"},
      {"bar at the piece edge", "E\n9\n" + std::string(198, 'w') + "|5\nb|1\n"},
      {"cr inside a word", "E\n9\na\rb|5\nc\r|6\n"},
      {"entry without line end", "E\n9\na|5"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.write("t.idx", c.text);
    EXPECT_EQ(load(path), readWithTheCLibrary(path));
  }
}

}  // namespace
}  // namespace quorlex

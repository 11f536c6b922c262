// Runs the case files of tests/cases/ against the built quorlex command, and a few
// checks whose inputs are better made by code than written down.
//
// A case file is Markdown, one test named after the file; the runner reads only its case
// blocks, whose four sections end at a line holding only '.':
//
//   ```````````````````````````````` case
//   quorlex lookup -t en_small cat      <- a shell script (sh -c), one or more lines
//   .
//   (standard input, may be empty)
//   .
//   (expected standard output, exactly)
//   .
//   0                                   <- the script's expected exit status
//   ````````````````````````````````
//
// Each section's lines end with a line feed. The script runs in tests/data (the fixtures;
// write nothing there) with `quorlex` first on PATH, LC_ALL=C.UTF-8, QUORLEX_THESAURUS
// unset and $WORK a fresh empty folder of its own. Its standard error must stay empty:
// a case that expects a message sends it to standard output with 2>&1.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "tests/testing/temp_dir.h"

namespace quorlex {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

// A case that has not ended by then is taken to hang.
constexpr auto kTimeout = std::chrono::seconds(60);

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended it
};

// Runs `script` with sh in `folder`, `input` as its standard input; `work` is $WORK.
Result runScript(const std::string& script, const std::string& input, const fs::path& folder,
                 const std::string& work) {
  TempDir files;
  std::string inPath = files.write("stdin", input);
  std::string outPath = files.file("stdout");
  std::string errPath = files.file("stderr");
  const char* inherited = std::getenv("PATH");
  std::string path = fs::path(QUORLEX_CLI).parent_path().string() + ":" +
                     (inherited != nullptr ? inherited : "/usr/bin:/bin");

  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    setenv("PATH", path.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("WORK", work.c_str(), 1);
    unsetenv("QUORLEX_THESAURUS");
    unsetenv("LANGUAGE");
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Result result;
  if (child < 0) return result;
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      result.err = "quorlex test: the case did not end within the time limit\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(-child, SIGKILL);  // whatever the script left running in the background
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readFile(outPath);
  result.err += readFile(errPath);
  return result;
}

struct Case {
  std::string where;  // FILE:LINE of the opening fence
  std::string script;
  std::string input;
  std::string output;
  std::string status;
};

// The case blocks of one file; a malformed block is a test failure.
std::vector<Case> readCases(const fs::path& file) {
  std::vector<Case> cases;
  std::istringstream text(readFile(file.string()));
  std::string line;
  int number = 0;
  std::string fence;
  Case current;
  std::vector<std::string> sections;
  while (std::getline(text, line)) {
    ++number;
    if (fence.empty()) {
      std::size_t ticks = line.find_first_not_of('`');
      if (ticks >= 3 && ticks != std::string::npos && line.substr(ticks) == " case") {
        fence = line.substr(0, ticks);
        current = Case{file.filename().string() + ":" + std::to_string(number), "", "", "", ""};
        sections.assign(1, "");
      }
      continue;
    }
    if (line == fence) {
      fence.clear();
      if (sections.size() != 4) {
        ADD_FAILURE() << current.where << ": a case needs 4 sections, this one has "
                      << sections.size();
        continue;
      }
      current.script = sections[0];
      current.input = sections[1];
      current.output = sections[2];
      current.status = sections[3];
      while (!current.status.empty() && current.status.back() == '\n') current.status.pop_back();
      cases.push_back(current);
    } else if (line == ".") {
      sections.emplace_back();
    } else {
      sections.back() += line + "\n";
    }
  }
  if (!fence.empty()) ADD_FAILURE() << current.where << ": the case block is not closed";
  return cases;
}

fs::path casesFolder() { return fs::absolute("cases"); }
fs::path dataFolder() { return fs::absolute("data"); }

std::vector<std::string> caseFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(casesFolder())) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CaseFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CaseFile, Passes) {
  std::vector<Case> cases = readCases(casesFolder() / (GetParam() + ".txt"));
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TempDir work;
    Result result = runScript(c.script, c.input, dataFolder(), work.path());
    EXPECT_EQ(result.out, c.output) << "script:\n" << c.script << "stderr:\n" << result.err;
    EXPECT_EQ(std::to_string(result.status), c.status) << "script:\n" << c.script;
    EXPECT_EQ(result.err, "") << "script:\n" << c.script;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFile, ::testing::ValuesIn(caseFiles()),
                         [](const ::testing::TestParamInfo<std::string>& file) {
                           return file.param;
                         });

// Bytes of every value, a fixed draw of them, with NULs, line ends, invalid and
// truncated UTF-8 sequences and runs of ASCII letters among them; but not the two
// letters whose lower case is ASCII (U+0130 and the Kelvin sign U+212A), which would
// rightly be replaced by the synonym of their lower case.
std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> kind(0, 3);
  std::string bytes;
  while (bytes.size() < size) {
    if (kind(engine) == 0) {
      std::uniform_int_distribution<int> letter(0, 51);
      for (int n = kind(engine) + 1; n > 0; --n) {
        int k = letter(engine);
        bytes.push_back(static_cast<char>(k < 26 ? 'a' + k : 'A' + k - 26));
      }
    } else {
      bytes.push_back(static_cast<char>(byte(engine)));
    }
  }
  for (const char* letter : {"\xC4\xB0", "\xE2\x84\xAA"}) {
    for (std::size_t at; (at = bytes.find(letter)) != std::string::npos;) bytes[at] = ' ';
  }
  return bytes;
}

// Random bytes go through byte for byte, in one-byte, multibyte and UTF-8 locales,
// across many reads: unchanged with --rate 0, and with every word replaced when each
// single letter's one synonym is the letter itself, so that only the case form and the
// stitching of the text around the words decide what comes out.
TEST(Rewrite, RandomBytesComeBackUnchanged) {
  TempDir dir;
  std::vector<testing::Entry> letters;
  for (char c = 'a'; c <= 'z'; ++c) {
    letters.push_back({std::string(1, c), {"(letter)|" + std::string(1, c)}});
  }
  testing::writeThesaurus(dir, "letters", "UTF-8", letters);
  std::string input = randomBytes(300 * 1000, 7);
  std::string inputFile = dir.write("input", input);

  static const char* const kLocales[] = {"C.UTF-8", "de_DE", "pl_PL", "ja_JP.eucjp", "C"};
  static const char* const kRates[] = {"0", "1"};
  for (const char* locale : kLocales) {
    for (const char* rate : kRates) {
      SCOPED_TRACE(std::string(locale) + " --rate " + rate);
      std::string script = std::string("LC_ALL=") + locale + " quorlex rewrite --seed 3 --rate " +
                           rate + " -t '" + dir.file("letters") + "' '" + inputFile + "'";
      Result result = runScript(script, "", dataFolder(), dir.path());
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(result.out == input) << "output of " << result.out.size() << " bytes differs";
    }
  }
}

// lookup --json is a valid document whatever bytes the words and the data hold, in
// UTF-8 and in other locales: here every word of stdin is a line of random bytes, and
// the data of one thesaurus is random bytes under a name iconv does not know.
TEST(Lookup, JsonIsValidWhateverTheBytes) {
  TempDir dir;
  std::string bytes = randomBytes(20 * 1000, 11);
  std::vector<testing::Entry> entries;
  for (std::size_t at = 0; at + 40 <= bytes.size(); at += 40) {
    std::string word = bytes.substr(at, 8);
    std::string line = bytes.substr(at + 8, 32);
    if (word.find_first_of(std::string("|\r\n\0", 4)) != std::string::npos) continue;
    for (char& c : line) {
      if (c == '\r' || c == '\n' || c == '\0') c = '|';
    }
    entries.push_back({word, {line}});
  }
  testing::writeThesaurus(dir, "noise", "X-NO-SUCH-CHARSET", entries);
  std::string words;
  for (const testing::Entry& entry : entries) words += entry.word + "\n";
  words += bytes.substr(0, 4000);

  static const char* const kLocales[] = {"C.UTF-8", "de_DE", "C"};
  static const char* const kPrefixes[] = {"noise", "en_small", "de_latin1"};
  for (const char* locale : kLocales) {
    for (const char* prefix : kPrefixes) {
      SCOPED_TRACE(std::string(locale) + " " + prefix);
      std::string thesaurus = std::string(prefix) == "noise" ? dir.file("noise") : prefix;
      Result result = runScript(std::string("LC_ALL=") + locale + " quorlex lookup --json -t '" +
                                    thesaurus + "' 2>/dev/null",
                                words, dataFolder(), dir.path());
      EXPECT_EQ(result.status, 1);
      nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
      ASSERT_TRUE(document.is_array()) << result.out.substr(0, 200);
      EXPECT_GT(document.size(), entries.size());
      std::size_t found = 0;
      for (const nlohmann::json& word : document) found += word["entries"].empty() ? 0 : 1;
      // The noise's text is read as UTF-8: in a UTF-8 locale its words that are UTF-8
      // are found.
      if (thesaurus != prefix && std::string(locale) == "C.UTF-8") {
        EXPECT_GT(found, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace quorlex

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
#include "tools/cli_help.h"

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

// Each option that takes a value, given just before the operands: the value is the
// option's, and what follows it is still the command's input. Standard input holds
// other words, so that input read from the wrong place shows; serve, which takes no
// operands, must refuse what follows rather than take it as a second value.
struct OptionCase {
  std::string command;
  std::string option;     // as the command's help spells it, without the value
  std::string arguments;  // after "quorlex", run in $WORK (see AnOptionTakesOneValue)
  std::string output;     // stdout, the exit status, stderr's first line
};

const std::string kEnUs = "/usr/share/hunspell/en_US";
const std::string kDog = "dog\n  (noun) domestic dog, Canis familiaris, hound (generic term)\n";
const std::string kRewritten = "The domestic dog was felicitous.\n0\n";
const std::string kRefused = "2\nquorlex: The following argument was not expected: b=en_small\n";

static const OptionCase kOptionCases[] = {
    {"lookup", "-t", "lookup -t en_small dog", kDog + "0\n"},
    {"lookup", "--idx", "lookup --idx en_small.idx --dat en_small.dat dog", kDog + "0\n"},
    {"lookup", "--hunspell", "lookup -t en_small --hunspell " + kEnUs + " dogs",
     "dogs: see dog\n" + kDog + "0\n"},
    {"synonym", "-t", "synonym --seed 1 -t en_small fox", "vixen\n0\n"},
    {"synonym", "--idx", "synonym --idx en_small.idx --dat en_small.dat fox", "vixen\n0\n"},
    {"synonym", "--seed", "synonym -t en_small --seed 1 fox", "vixen\n0\n"},
    {"synonym", "--sense", "synonym -t en_small --sense first fox", "vixen\n0\n"},
    {"synonym", "--hunspell", "synonym -t en_small --seed 1 --hunspell " + kEnUs + " foxes",
     "vixens\n0\n"},
    {"forms", "-t", "forms -t en_small dog", "dog\tdog\n0\n"},
    {"forms", "--idx", "forms --idx en_small.idx --dat en_small.dat dog", "dog\tdog\n0\n"},
    {"forms", "--hunspell", "forms -t en_small --hunspell " + kEnUs + " dogs", "dogs\tdog\n0\n"},
    {"rewrite", "-t", "rewrite --seed 1 -t en_small in", kRewritten},
    {"rewrite", "--idx", "rewrite --seed 1 --idx en_small.idx --dat en_small.dat in",
     kRewritten},
    {"rewrite", "--seed", "rewrite -t en_small --seed 1 in", kRewritten},
    {"rewrite", "--rate", "rewrite -t en_small --rate 0 in", "The dog was happy.\n0\n"},
    {"rewrite", "--sense", "rewrite -t en_small --seed 1 --sense any in",
     kRewritten},
    {"rewrite", "--hunspell", "rewrite -t en_small --seed 1 --hunspell " + kEnUs + " in",
     kRewritten},
    {"rewrite", "--pos", "rewrite -t en_small --seed 1 --pos off in", kRewritten},
    {"rewrite", "--register", "rewrite -t en_small --seed 1 --register any in", kRewritten},
    // As the usage line has it, and as one word.
    {"rewrite", "--stop", "rewrite -t en_small --seed 1 --stop stop in",
     "The domestic dog was happy.\n0\n"},
    {"rewrite", "--stop", "rewrite -t en_small --seed 1 --stop=stop in",
     "The domestic dog was happy.\n0\n"},
    // Given twice, for two lists, then two inputs.
    {"rewrite", "--stop", "rewrite -t en_small --stop stop --stop=stop2 in -",
     "The dog was happy.\nA quick vixen.\n0\n"},
    {"index", "-o", "index -o idx en_small.dat && head -2 idx", "UTF-8\n12\n0\n"},
    {"wordnet", "-o", "wordnet -o en wn", "3\nquorlex: wn/data.noun: No such file or directory\n"},
    {"serve", "--dict", "serve -t a=en_small --dict 127.0.0.1:0 b=en_small", kRefused},
    {"serve", "--http", "serve -t a=en_small --http 127.0.0.1:0 b=en_small", kRefused},
    {"serve", "-t", "serve --dict 127.0.0.1:0 -t a=en_small b=en_small", kRefused},
    {"serve", "--describe", "serve -t a=en_small --describe a=Small b=en_small", kRefused},
    {"serve", "--max-connections", "serve -t a=en_small --max-connections 9 b=en_small",
     kRefused},
    {"serve", "--idle-timeout", "serve -t a=en_small --idle-timeout 9 b=en_small", kRefused},
    {"serve", "--threads", "serve -t a=en_small --threads 2 b=en_small", kRefused},
    {"serve", "--max-body", "serve -t a=en_small --max-body 9 b=en_small", kRefused},
    {"serve", "--cors", "serve -t a=en_small --cors '*' b=en_small", kRefused},
    {"serve", "--hunspell", "serve -t a=en_small --hunspell " + kEnUs + " b=en_small",
     kRefused},
    {"lsp", "-t", "lsp -t en_small b=en_small", kRefused},
    {"lsp", "--idx", "lsp --idx en_small.idx --dat en_small.dat b=en_small", kRefused},
    {"lsp", "--hunspell", "lsp -t en_small --hunspell " + kEnUs + " b=en_small", kRefused},
};

TEST(CommandLine, AnOptionTakesOneValue) {
  // In $WORK: links to the en_small pair, a text, two stop lists, an empty folder. A
  // server that starts after all is stopped, so that its case fails rather than hangs.
  const std::string setup =
      "data=$PWD && cd \"$WORK\" && ln -s \"$data/en_small.idx\" \"$data/en_small.dat\" . && "
      "printf 'The dog was happy.\\n' > in && echo happy > stop && echo dog > stop2 && "
      "mkdir wn && ";
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE(c.arguments);
    TempDir work;
    std::string script = setup + "timeout 20 quorlex " + c.arguments +
                         " 2> err; echo \"$?\"; head -1 err";
    Result result = runScript(script, "A quick fox.\n", dataFolder(), work.path());
    EXPECT_EQ(result.out, c.output) << result.err;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
}

// The table above has a case for every option that the commands' help shows with a
// value, and for the thesaurus options of the commands that take them.
TEST(CommandLine, EveryOptionWithAValueHasACase) {
  std::istringstream usage(tools::generalUsage());
  std::string line;
  std::size_t commands = 0;
  while (std::getline(usage, line)) {
    std::istringstream words(line);
    std::string quorlex, name;
    if (!(words >> quorlex >> name) || quorlex != "quorlex") continue;
    const tools::CommandHelp* command = tools::findCommand(name);
    ASSERT_NE(command, nullptr) << line;
    ++commands;
    std::vector<std::string> spellings;
    for (const tools::OptionHelp& option : command->options) spellings.push_back(option.spelling);
    if (command->thesaurus) spellings.insert(spellings.end(), {"-t PREFIX", "--idx FILE"});
    for (const std::string& spelling : spellings) {
      std::size_t space = spelling.find(' ');
      if (space == std::string::npos) continue;
      std::string option = spelling.substr(0, space);
      bool found = std::any_of(std::begin(kOptionCases), std::end(kOptionCases),
                               [&](const OptionCase& c) {
                                 return name == c.command && option == c.option;
                               });
      EXPECT_TRUE(found) << "no case for quorlex " << name << " " << option;
    }
  }
  EXPECT_GE(commands, 8u);  // the usage lines were read at all
}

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

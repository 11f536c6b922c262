// Hostile thesaurus files: for each, what the library finds and what the quorlex command
// answers. Neither may crash, hang or read out of bounds on any of them (the sanitizer
// build runs the command sanitized too).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/wordvane.h"
#include "tests/testing/temp_dir.h"

extern char** environ;

namespace quorlex {
namespace {

using testing::readFile;
using testing::TempDir;

struct Meaning {
  std::string gloss;
  std::vector<std::string> synonyms;
  bool operator==(const Meaning& o) const { return gloss == o.gloss && synonyms == o.synonyms; }
};

void PrintTo(const Meaning& m, std::ostream* os) {
  *os << "{gloss of " << m.gloss.size() << " bytes '" << m.gloss.substr(0, 40) << "', "
      << m.synonyms.size() << " synonyms}";
}

std::vector<Meaning> lookup(const Wordvane& th, const std::string& word) {
  mentry* meanings = nullptr;
  int n = th.Lookup(word.data(), static_cast<int>(word.size()), &meanings);
  std::vector<Meaning> result;
  for (int i = 0; i < n; ++i) {
    Meaning meaning{meanings[i].gloss == nullptr ? "<none>" : meanings[i].gloss, {}};
    for (int k = 0; k < meanings[i].nsyn; ++k) meaning.synonyms.emplace_back(meanings[i].synlist[k]);
    result.push_back(meaning);
  }
  th.CleanUpAfterLookup(&meanings, n);
  return result;
}

// A command that has not ended by then is taken to hang.
constexpr auto kTimeout = std::chrono::seconds(120);

struct CommandResult {
  bool exited = false;  // false: ended by a signal, or killed after kTimeout
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the quorlex command with `args` under LC_ALL=C.UTF-8, stdin empty, its output in
// files (check may write tens of thousands of lines).
CommandResult runCommand(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> env{"LC_ALL=C.UTF-8"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("LC_ALL=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> argv{const_cast<char*>(QUORLEX_CLI)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string out = dir.file("stdout");
  std::string err = dir.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  int spawned = posix_spawn(&child, QUORLEX_CLI, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  CommandResult run;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << QUORLEX_CLI;
    return run;
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the command hangs";
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.exited = WIFEXITED(status);
  if (run.exited) run.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ADD_FAILURE() << "the command died of signal " << WTERMSIG(status);
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

// The one entry "cat" at offset 6, and its data file.
const std::string kIndex = "UTF-8\n1\ncat|6\n";
const std::string kData = "UTF-8\ncat|1\n(noun)|feline\n";
const std::vector<Meaning> kFeline = {{"(noun) feline", {"feline"}}};

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kFileError = 3;

TEST(HostileFiles, TheLibraryAndTheCommandGiveTheirAnswer) {
  TempDir dir;
  const std::string tenMegabytes(10 << 20, 'w');
  struct Case {
    const char* name;
    std::string index;
    std::string data;
    std::string dataPath;  // empty: a file holding `data`
    std::string word;
    std::vector<Meaning> meanings;  // what Lookup finds; empty: nothing
    int exitCode;                   // of `quorlex lookup`
    std::string shown;              // in its stdout when found, else in its stderr
  };
  const std::vector<Case> cases = {
      {"declared count of 2,000,000,000", "UTF-8\n2000000000\ncat|6\n", kData, "", "cat", kFeline, kFound,
       "(noun) feline"},
      {"header count of 100,000,000", kIndex, "UTF-8\ncat|100000000\n(noun)|feline\n", "", "cat", {}, kNotFound,
       "cat: not found"},
      {"header count of 2^31-1", kIndex, "UTF-8\ncat|2147483647\n(noun)|feline\n", "", "cat", {}, kNotFound,
       "cat: not found"},
      {"offset past the end", "UTF-8\n1\ncat|9999\n", kData, "", "cat", {}, kFileError,
       "the index puts \"cat\" at byte 9999, past its end (26 bytes)"},
      {"offset at the last byte", "UTF-8\n1\ncat|" + std::to_string(kData.size() - 1) + "\n", kData, "", "cat", {},
       kFileError, "at byte 25, where it reads \"\", not the header \"cat|COUNT\""},
      {"offset of 2^31", "UTF-8\n1\ncat|2147483648\n", kData, "", "cat", {}, kFileError, "past its end"},
      {"offset of 2^32-1", "UTF-8\n1\ncat|4294967295\n", kData, "", "cat", {}, kFileError, "past its end"},
      {"offset of 2^32+6 is 6 in 32 bits", "UTF-8\n1\ncat|4294967302\n", kData, "", "cat", kFeline, kFound,
       "(noun) feline"},
      // Read in pieces of 199 bytes, (10 MiB + 2) % 199 = 54 leave 52 w's, '|', '6' last.
      {"10 MB index line", "UTF-8\n1\n" + tenMegabytes + "|6\n", kData, "", std::string(52, 'w'), kFeline, kFileError,
       "its line 3, \"wwww"},
      // The first 16,382-byte piece is the one meaning line the header announces.
      {"10 MB data line", kIndex, "UTF-8\ncat|1\n(noun)|" + tenMegabytes + "\n", "", "cat",
       {{std::string(16375, 'w'), {std::string(16375, 'w')}}}, kFound, std::string(16375, 'w')},
      {"no line end anywhere", "UTF-8 1 cat|0", "cat|1 (noun)|feline", "", "cat", {}, kFileError,
       "t.idx: not a thesaurus index: its first line, \"UTF-8 1 cat|0\", names no character set"},
      {"cr-only index", "UTF-8\r1\rcat|6\r", kData, "", "cat", {}, kFileError,
       "its first line, \"UTF-8\\x0D1\\x0Dcat|6\", names no character set"},
      {"cr-only data", kIndex, "UTF-8\rcat|1\r(noun)|feline\r", "", "cat", {}, kFileError,
       "t.dat: not a thesaurus data file: its first line"},
      {"nul in an index word", std::string("UTF-8\n1\nc\0at|6\n", 15), kData, "", "cat", {}, kFileError,
       "its line 3, \"c\", is not an entry \"word|offset\""},
      {"nul in a header", kIndex, std::string("UTF-8\ncat\0|1\n(noun)|feline\n", 27), "", "cat", {}, kFileError,
       "where it reads \"cat\", not the header \"cat|COUNT\""},
      // The line ends at the NUL, and the rest of it is no line of its own.
      {"nul in a synonym", kIndex, std::string("UTF-8\ncat|1\n(noun)|fe\0line|kitty\n", 33), "", "cat",
       {{"(noun) fe", {"fe"}}}, kFound, "(noun) fe\n"},
      {"bar alone: the empty word", "UTF-8\n1\n|\n", "|1\n|\n", "", "", {{" ", {""}}}, kFileError,
       "its line 3, \"|\", is not an entry \"word|offset\""},
      {"100,000 empty fields", kIndex, "UTF-8\ncat|1\n(noun)" + std::string(100000, '|') + "\n", "", "cat",
       {{"(noun) ", std::vector<std::string>(16376, "")}}, kFound, "(noun) "},
      {"data file is a directory", kIndex, "", dir.path(), "cat", {}, kFileError, "Is a directory"},
      {"data file is /dev/null", kIndex, "", "/dev/null", "cat", {}, kFileError,
       "/dev/null: not a thesaurus file: it is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string idx = dir.write("t.idx", c.index);
    std::string dat = c.dataPath.empty() ? dir.write("t.dat", c.data) : c.dataPath;
    {
      ::testing::internal::CaptureStderr();
      Wordvane th(idx.c_str(), dat.c_str());
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(lookup(th, c.word), c.meanings);
    }

    CommandResult found = runCommand(dir, {"--idx", idx, "--dat", dat, "lookup", c.word});
    EXPECT_EQ(found.code, c.exitCode);
    if (c.exitCode == kFound) {
      EXPECT_NE(found.out.find(c.shown), std::string::npos) << found.out.substr(0, 200);
    } else {
      EXPECT_NE(found.err.find("quorlex: "), std::string::npos) << found.err;
      EXPECT_NE(found.err.find(c.shown), std::string::npos) << found.err;
    }

    // Whatever check makes of the pair, it says so and ends normally.
    CommandResult checked = runCommand(dir, {"check", idx, dat});
    EXPECT_TRUE(checked.code == 0 || checked.code == 1 || checked.code == 3) << checked.code;
    EXPECT_FALSE((checked.code == 3 ? checked.err : checked.out).empty());
  }
}

}  // namespace
}  // namespace quorlex

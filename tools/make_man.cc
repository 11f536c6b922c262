// Writes the manual page quorlex(1) at build time, from the help texts the command prints.
// Usage: quorlex_make_man OUTPUT   (OUTPUT is replaced whole)
#include <cstdio>
#include <ctime>
#include <string>

#include "core/wordvane.h"
#include "tools/atomic_file.h"
#include "tools/cli_help.h"
#include "tools/status.h"

namespace {

// The build number of "1.0.B.R" counts days from 2000-01-01 UTC, so the page is dated
// the day of the commit it was built from, whenever it is built. Empty when the version
// has no such number.
std::string dateOfVersion(const std::string& version) {
  unsigned major = 0;
  unsigned minor = 0;
  long days = 0;
  if (std::sscanf(version.c_str(), "%u.%u.%ld", &major, &minor, &days) != 3 || days < 0) {
    return "";
  }
  std::time_t seconds = static_cast<std::time_t>(946684800 + days * 86400);
  std::tm calendar{};
  char date[16];
  if (gmtime_r(&seconds, &calendar) == nullptr ||
      std::strftime(date, sizeof date, "%Y-%m-%d", &calendar) == 0) {
    return "";
  }
  return date;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quorlex_make_man OUTPUT\n", stderr);
    return static_cast<int>(quorlex::tools::Status::kUsage);
  }
  std::string version = quorlex::version();
  std::string error;
  quorlex::tools::Status status = quorlex::tools::writeFileAtomically(
      argv[1], quorlex::tools::manualPage(version, dateOfVersion(version)), &error);
  if (status != quorlex::tools::Status::kOk) {
    std::fprintf(stderr, "quorlex_make_man: %s\n", error.c_str());
  }
  return static_cast<int>(status);
}

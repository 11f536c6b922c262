// Validating a thesaurus pair as the library will read it.
//
//   CheckReport report;
//   std::string error;
//   Status status = checkPair("th.idx", "th.dat", &report, &error);
//   for (const std::string& problem : report.problems) puts(problem.c_str());
//   puts(report.summary.c_str());
#ifndef QUORLEX_TOOLS_CHECK_H_
#define QUORLEX_TOOLS_CHECK_H_

#include <string>
#include <vector>

#include "tools/status.h"

namespace quorlex::tools {

struct CheckReport {
  std::vector<std::string> problems;  // "FILE:LINE: what", index file first, each by line
  std::string summary;                // one line: the files, their entries, the problems
};

// Reads both files and reports, each as "FILE:LINE: what": an unknown character set (the
// index's first line, after an optional UTF-8 byte-order mark, names no character set
// iconv knows); a declared count that differs from the entry lines; index lines without
// '|' (skipped by the library); a line that reads as empty and so ends the index while
// lines follow; entries out of byte order; duplicate words, with how many times and
// where; offsets that do not point at the start of a header line for their word; headers
// whose count differs from the meaning lines before the next entry (a line an index entry
// points at, or one shaped "word|digits"); and lines
// longer than the library reads in one piece (199 bytes of an index line, 16,382 of a
// data line, line end included). Index lines are taken as the library takes them, so the
// rest of an overlong line counts as a line of its own. Line numbers are those of the
// file's LF-separated lines.
//
// Returns kOk when there are no problems and kNotFound when there are, with `*report`
// filled either way. Returns kFileError when a file cannot be read, with *error =
// "PATH: strerror" and `*report` untouched.
Status checkPair(const std::string& idxPath, const std::string& datPath, CheckReport* report,
                 std::string* error);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CHECK_H_

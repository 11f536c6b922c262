// Validating a thesaurus pair as the library will read it: every problem, where the
// library meets it, for `quorlex check` and Python's quorlex.check.
//
//   quorlex::CheckReport report = quorlex::checkPair("th.idx", "th.dat");
//   for (const std::string& problem : report.problems) puts(problem.c_str());
//   puts(report.summary.c_str());
#ifndef QUORLEX_SERVICE_CHECK_H_
#define QUORLEX_SERVICE_CHECK_H_

#include <string>
#include <vector>

namespace quorlex {

struct CheckReport {
  std::vector<std::string> problems;  // "FILE:LINE: what", index file first, each by line
  std::string summary;                // one line: the files, their entries, the problems
};

// Reads both files and reports, each as "FILE:LINE: what": an unknown character set (the
// index's first line, without a UTF-8 byte-order mark and blanks around it, names no
// character set iconv knows); a declared count that differs from the entry lines; index lines without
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
// Returns the report, with no problems for a clean pair. Throws ThesaurusError, "PATH:
// REASON", when a file cannot be read or is not a regular file, as Thesaurus does.
CheckReport checkPair(const std::string& idxPath, const std::string& datPath);

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_CHECK_H_

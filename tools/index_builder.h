// Building the index of a thesaurus data file: the data file's encoding line, the number
// of entries, then "word|offset" for each entry in the byte order lookups search in.
//
//   std::string index, error;
//   if (buildIndex("th.dat", &index, &error) != Status::kOk) report(error);
#ifndef QUORLEX_TOOLS_INDEX_BUILDER_H_
#define QUORLEX_TOOLS_INDEX_BUILDER_H_

#include <string>
#include <string_view>

#include "tools/status.h"

namespace quorlex::tools {

// The index text for the data file at `datPath`. The data file holds its encoding line,
// then entries: a header "word|M" (M decimal digits) followed by M meaning lines. The
// index's first line is the encoding line verbatim, its second the number of entries,
// then one "word|offset" line per entry, offset being the byte position of the header;
// entries are sorted by the unsigned bytes of their words, stably, so a word with two
// entries keeps both in file order. Lines are split at LF only and may be of any length;
// a CR before the LF is no part of the line.
//
// Returns kOk with the text in `*indexText`. Returns kFileError with `*error` set and
// `*indexText` untouched when the file cannot be read ("PATH: strerror"), when a header
// cannot be parsed or its meaning lines run past the end ("PATH:LINE: what"), or when an
// entry starts at 2^32 bytes or beyond, which an index offset cannot express.
Status buildIndex(const std::string& datPath, std::string* indexText, std::string* error);

// The same for data already in memory; `name` stands for the file in error messages.
Status buildIndexFromBytes(const std::string& name, std::string_view data, std::string* indexText,
                           std::string* error);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_INDEX_BUILDER_H_

// Whole-file I/O for the tools: a file read in one piece, and a file replaced so that
// readers see either the old contents or the new, never a part.
#ifndef QUORLEX_TOOLS_ATOMIC_FILE_H_
#define QUORLEX_TOOLS_ATOMIC_FILE_H_

#include <string>

#include "tools/status.h"

namespace quorlex::tools {

// Stores the bytes of the file at `path` in `*bytes`. On failure returns kFileError with
// *error = "PATH: strerror" and leaves `*bytes` alone.
Status readWholeFile(const std::string& path, std::string* bytes, std::string* error);

// Writes `bytes` to a temporary file in path's folder, fsyncs it and renames it over
// `path`. On any failure removes the temporary and returns kFileError with
// *error = "PATH: strerror"; when the folder does not exist, PATH is that folder.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back in the calling thread while the
// temporary exists, so an interrupt ends the run after the rename, not with a stray file.
Status writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_ATOMIC_FILE_H_

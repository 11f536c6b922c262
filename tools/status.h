// The result every builder and validator of the quorlex command returns; its values are
// the command's exit codes.
#ifndef QUORLEX_TOOLS_STATUS_H_
#define QUORLEX_TOOLS_STATUS_H_

namespace quorlex::tools {

enum class Status {
  kOk = 0,         // success; a clean check
  kNotFound = 1,   // a word not found, problems found by check, or a language server
                   // that ended without a shutdown request
  kUsage = 2,      // bad command line
  kFileError = 3,  // a file that cannot be read or written, or a bad format
};

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_STATUS_H_

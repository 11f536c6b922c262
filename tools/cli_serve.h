// `quorlex serve`: the thesauri served over DICT (RFC 2229) and HTTP from one process.
#ifndef QUORLEX_TOOLS_CLI_SERVE_H_
#define QUORLEX_TOOLS_CLI_SERVE_H_

#include "tools/status.h"

namespace quorlex::tools {

// Runs `quorlex serve` with its own arguments, argv[0] being "serve". Serves until
// SIGINT or SIGTERM: kOk then; kUsage for a bad command line; kFileError when a
// thesaurus cannot be opened or an address cannot be listened on.
Status serve(int argc, char** argv);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_SERVE_H_

// `quorlex lsp`: a language server for prose, on stdin and stdout.
#ifndef QUORLEX_TOOLS_CLI_LSP_H_
#define QUORLEX_TOOLS_CLI_LSP_H_

#include "tools/status.h"

namespace quorlex::tools {

// Runs `quorlex lsp` with its own arguments, argv[0] being "lsp". Serves until the
// client's exit or the end of input: kOk after a shutdown request, kNotFound without
// one; kUsage for a bad command line; kFileError when a thesaurus cannot be opened.
Status languageServer(int argc, char** argv);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_LSP_H_

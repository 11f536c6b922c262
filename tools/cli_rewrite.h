// The rewrite command: a text streamed through the rewrite engine, each input in turn,
// from files or standard input to standard output.
#ifndef QUORLEX_TOOLS_CLI_REWRITE_H_
#define QUORLEX_TOOLS_CLI_REWRITE_H_

#include <string>
#include <vector>

#include "runtime/random.h"
#include "service/rewrite.h"
#include "tools/cli_io.h"
#include "tools/cli_thesaurus.h"
#include "tools/status.h"

namespace quorlex::tools {

struct RewriteCommand {
  quorlex::RewriteOptions options;  // its charset is set to the locale's
  std::vector<std::string> files;   // the inputs in order; none, or "-", is standard input
  bool progress = false;            // show progress on stderr
};

// Streams each input to `output` in the locale's character set, one after another with
// one generator. Returns kOk, also when the reader
// of `output` went away (that ends the run at once); kFileError when an input or a stop
// file cannot be read (reported on stderr; the other inputs are still rewritten) or
// writing fails; kUsage for a locale whose character set the engine cannot read.
Status rewrite(const CommandThesaurus& thesaurus, Random random, const RewriteCommand& command,
               Output* output);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_REWRITE_H_

// The rewrite filter: a text streamed through, with words replaced by random synonyms
// and every other byte passed on as it came.
#ifndef QUORLEX_TOOLS_CLI_REWRITE_H_
#define QUORLEX_TOOLS_CLI_REWRITE_H_

#include <string>
#include <vector>

#include "runtime/random.h"
#include "tools/cli_io.h"
#include "tools/cli_thesaurus.h"
#include "tools/status.h"

namespace quorlex::tools {

struct RewriteOptions {
  double rate = 1.0;                // chance that a word with synonyms is replaced, 0 to 1
  std::string stopFile;             // words never replaced, one a line; empty for none
  std::vector<std::string> files;   // the inputs in order; none, or "-", is standard input
};

// Streams each input to `output`. A word is a run of letters of the locale's character
// set (bytes that decode to no character are not letters); a replaced word takes the
// case pattern of the original (Capitalised, ALL CAPS), a word longer than 256 bytes is
// never replaced. Memory stays bounded whatever the input.
//
// Returns kOk, also when the reader of `output` went away (that ends the run at once);
// kFileError when an input or the stop file cannot be read (reported on stderr; the
// other inputs are still rewritten) or writing fails.
Status rewrite(const Thesaurus& thesaurus, Random* random, const RewriteOptions& options,
               Output* output);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_REWRITE_H_

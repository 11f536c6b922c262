// The help of the quorlex command: what `quorlex --help` and `quorlex COMMAND --help`
// print, and the manual page quorlex(1). All three are rendered from one set of tables,
// so the manual cannot describe an option the command does not have, or miss one.
#ifndef QUORLEX_TOOLS_CLI_HELP_H_
#define QUORLEX_TOOLS_CLI_HELP_H_

#include <string>
#include <string_view>
#include <vector>

namespace quorlex::tools {

// One option: how it is written, with its argument ("--seed N"), and what it does.
struct OptionHelp {
  const char* spelling;
  const char* description;  // lines after the first are indented under the first in --help
};

struct CommandHelp {
  const char* name;
  const char* usage;
  const char* brief;    // for the list of commands
  const char* summary;  // for the command's own help
  std::vector<OptionHelp> options;  // its own; the thesaurus options and --help come on top
  bool thesaurus;       // works on a thesaurus pair, so takes -t, --idx and --dat
  bool wordsFromStdin;  // reads its words from stdin when given none
};

// The command called `name`, or null when there is none.
const CommandHelp* findCommand(std::string_view name);

// The usage line of every command, one a line under "Usage:", as usage errors show them.
std::string generalUsage();

// What `quorlex --help` prints.
std::string generalHelp();

// What `quorlex COMMAND --help` prints.
std::string commandHelp(const CommandHelp& command);

// The manual page quorlex(1) in roff with the man(7) macros: every command with all its
// options, how the thesaurus is chosen, the environment, the files and the exit codes.
// `version` goes into its header and `date` (YYYY-MM-DD) into its footer.
std::string manualPage(std::string_view version, std::string_view date);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_HELP_H_

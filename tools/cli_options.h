// The rule every quorlex command line keeps: an option that takes a value takes exactly
// one each time it is given, so that the files and words after it stay operands.
#ifndef QUORLEX_TOOLS_CLI_OPTIONS_H_
#define QUORLEX_TOOLS_CLI_OPTIONS_H_

#include <CLI/CLI.hpp>

namespace quorlex::tools {

// Makes every named option of `app` and of its subcommands take one value per
// occurrence. CLI11 otherwise lets an option that collects into a vector ("--stop
// FILE", repeatable) go on taking the arguments after its value, so that "--stop
// stop.txt input.txt" read input.txt as a second stop list and the text from stdin.
// Call it once every option is added.
inline void takeOneValueEach(CLI::App* app) {
  for (CLI::Option* option : app->get_options()) {
    if (option->nonpositional()) option->allow_extra_args(false);
  }
  for (CLI::App* command : app->get_subcommands({})) takeOneValueEach(command);
}

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_OPTIONS_H_

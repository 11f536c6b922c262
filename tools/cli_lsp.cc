/*
 * Parses the command line of a language server for prose, opens the thesauri it names and hands
 * them to a session that talks over standard input and output. The stages run in order and a
 * failure in one ends the command: parse, turn the -t values into names and file pairs, open the
 * pairs, serve. The session receives plain pointers to the open thesauri, so the vector that owns
 * them is declared outside the session's block and outlives it.
 */
#include "tools/cli_lsp.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "lsp/session.h"
#include "lsp/transport.h"
#include "tools/cli_help.h"
#include "tools/cli_io.h"
#include "tools/cli_options.h"
#include "tools/cli_thesaurus.h"

namespace quorlex::tools {

namespace {

// The name of the built-in English thesaurus, as `serve` names it.
constexpr const char* kDefaultName = "en";

Status usageError(const std::string& message) {
  const CommandHelp* command = findCommand("lsp");
  report(message + "\nUsage: " + command->usage + "\nRun 'quorlex lsp --help' for more.");
  return Status::kUsage;
}

struct Named {
  std::string name;
  PairPaths paths;
};

std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

Status languageServer(int argc, char** argv) {
  std::vector<std::string> thesauri;
  PairOptions pair;
  FormsOptions forms;
  bool stdio = false;
  CLI::App app("quorlex lsp");
  app.set_help_flag("-h,--help");
  CLI::Option* named = app.add_option("-t", thesauri);
  CLI::Option* idx = app.add_option("--idx", pair.idx);
  CLI::Option* dat = app.add_option("--dat", pair.dat);
  // Either -t or an explicit pair, and the pair only whole: choosePair returns both paths as soon
  // as one of them is set, so a lone --idx would leave the other path empty.
  named->excludes(idx)->excludes(dat);
  idx->needs(dat);
  dat->needs(idx);
  app.add_option("--hunspell", forms.hunspell);
  app.add_flag("--exact", forms.exact);
  app.add_flag("--stdio", stdio);
  takeOneValueEach(&app);
  // CLI11 derives CallForHelp from ParseError, so its handler has to come first, or --help would
  // end as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    Output output;
    output.write(commandHelp(*findCommand("lsp")));
    output.flush();
    return output.status();
  } catch (const CLI::ParseError& error) {
    return usageError(error.what());
  }

  // Each -t is NAME=PREFIX, or a PREFIX named by its file name.
  std::vector<Named> chosen;
  for (const std::string& text : thesauri) {
    Named next;
    if (text.find('=') == std::string::npos) {
      next.name = fileName(text);
      pair.prefix = text;
    } else {
      // The split is at the first '=', so "en=/a=b/th" gives the name "en" and the prefix
      // "/a=b/th". An empty prefix is refused because choosePair would take it as no choice and go
      // on to its defaults.
      std::optional<std::pair<std::string, std::string>> split = splitNamed(text);
      if (!split || split->second.empty()) return usageError("-t: '" + text + "' is not " + kNamedRule);
      next.name = split->first;
      pair.prefix = split->second;
    }
    for (const Named& earlier : chosen) {
      if (earlier.name == next.name) return usageError("-t: the name '" + next.name + "' is given twice");
    }
    next.paths = choosePair(pair);
    chosen.push_back(std::move(next));
  }
  if (chosen.empty()) {
    PairPaths paths = choosePair(pair);
    chosen.push_back({paths.builtIn ? kDefaultName : fileName(paths.idx), paths});
  }

  // Held by pointer, since a CommandThesaurus can be neither copied nor moved when the vector
  // grows.
  std::vector<std::unique_ptr<CommandThesaurus>> open;
  std::vector<lsp::NamedThesaurus> served;
  for (const Named& next : chosen) {
    auto thesaurus = std::make_unique<CommandThesaurus>();
    std::string error;
    if (thesaurus->open(next.paths, forms, &error) != Status::kOk) {
      if (next.paths.builtIn) error += " (name a thesaurus with -t PREFIX or QUORLEX_THESAURUS)";
      report(error);
      return Status::kFileError;
    }
    thesaurus->noteFormsUnavailable();
    served.push_back({next.name, &thesaurus->thesaurus()});
    open.push_back(std::move(thesaurus));
  }
  try {
    lsp::Session session(std::move(served));
    return lsp::serve(&session, STDIN_FILENO, STDOUT_FILENO) == 0 ? Status::kOk
                                                                   : Status::kNotFound;
  } catch (const ThesaurusError& error) {
    report(error.what());
    return Status::kFileError;
  }
}

}  // namespace quorlex::tools

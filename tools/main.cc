// quorlex: the thesaurus on the command line. Parses the command line, opens what the
// command needs and hands over to the command; every result comes back here as a
// Status, which is the exit code.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/wordvane.h"
#include "runtime/random.h"
#include "service/check.h"
#include "service/rewrite.h"
#include "tools/atomic_file.h"
#include "tools/cli_help.h"
#include "tools/cli_io.h"
#include "tools/cli_lookup.h"
#include "tools/cli_lsp.h"
#include "tools/cli_options.h"
#include "tools/cli_rewrite.h"
#include "tools/cli_serve.h"
#include "tools/cli_thesaurus.h"
#include "tools/index_builder.h"
#include "tools/status.h"
#include "tools/wordnet.h"

namespace quorlex::tools {

namespace {

// Writes the message and a usage hint to stderr in one call and returns kUsage, so a caller can
// report and leave in one statement. A null command means none was recognised, and the general
// usage is shown instead of a command's own.
Status usageError(const std::string& message, const CommandHelp* command) {
  std::string text = "quorlex: " + message + "\n";
  if (command == nullptr) {
    text += generalUsage() + "Run 'quorlex --help' for more.\n";
  } else {
    text += std::string("Usage: ") + command->usage + "\nRun 'quorlex " + command->name +
            " --help' for more.\n";
  }
  std::fputs(text.c_str(), stderr);
  return Status::kUsage;
}

// The whole text must be one decimal number that fits 64 bits. from_chars skips no spaces and
// takes no plus sign, and for an unsigned type no minus sign either, so " 7", "+7" and "-7" are
// refused; "7x" fails because parsing stops before the end.
std::optional<std::uint64_t> parseSeed(const std::string& text) {
  std::uint64_t seed = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, seed);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return seed;
}

// Read as C reads numbers, whatever the locale's decimal separator.
std::optional<double> parseRate(const std::string& text) {
  double rate = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, rate);
  // The range test is written as a negation so that NaN, which from_chars accepts as "nan", is
  // refused too: both comparisons are false for it. 0 and 1 themselves are allowed.
  if (text.empty() || error != std::errc() || stop != end || !(rate >= 0.0 && rate <= 1.0)) {
    return std::nullopt;
  }
  return rate;
}

// What the command line said, before its values are checked. Several commands bind their options
// to the same field, which works because at most one command is parsed in a run. Seed and rate
// stay text here so that a bad value can be quoted in the error message.
struct Arguments {
  PairOptions pair;
  bool json = false;
  std::string seed;
  // Tells an absent --seed from one given an empty value, which must be refused and not taken for
  // the default.
  bool seedGiven = false;
  std::string rate;
  bool rateGiven = false;
  std::vector<std::string> stopFiles;
  bool noStop = false;
  bool exact = false;
  std::string hunspell;
  std::optional<bool> related;  // unset: the command's own default
  bool generic = false;
  std::string sense;
  bool single = false;
  bool names = false;
  std::string pos;        // "on" or "off"; empty for the default
  std::string usage;      // --register's name; empty for the default
  bool progress = false;
  std::vector<std::string> operands;  // words or input files
  std::string idxFile;
  std::string datFile;
  std::string wordNetDir;
  std::string output;  // -o
};

// Ends a command that wrote to `output`. The flush comes first, as buffered text may fail only
// then; a failed output outranks the command's own result, so a word not found is not reported
// when the answer could not be written.
Status finish(Output* output, Status status) {
  output->flush();
  return output->status() != Status::kOk ? output->status() : status;
}

// Runs the commands that need an open thesaurus. Option values are checked before anything is
// opened, so a mistyped option is a usage error even when the thesaurus is missing too.
Status runThesaurusCommand(const std::string& name, const Arguments& arguments,
                           Output* output) {
  std::optional<std::uint64_t> seed;
  if (arguments.seedGiven) {
    seed = parseSeed(arguments.seed);
    if (!seed) {
      return usageError("--seed: '" + arguments.seed + "' is not a number from 0 to " +
                            std::to_string(UINT64_MAX),
                        findCommand(name));
    }
  }
  std::optional<double> rate;
  if (arguments.rateGiven) {
    rate = parseRate(arguments.rate);
    if (!rate) {
      return usageError("--rate: '" + arguments.rate + "' is not a number from 0 to 1",
                        findCommand(name));
    }
  }

  std::optional<Sense> sense;
  if (!arguments.sense.empty()) {
    sense = parseSense(arguments.sense);
    if (!sense) {
      return usageError("--sense: '" + arguments.sense + "' is neither 'first' nor 'any'",
                        findCommand(name));
    }
  }

  std::optional<Register> usage;
  if (!arguments.usage.empty()) {
    usage = parseRegister(arguments.usage);
    if (!usage) {
      return usageError("--register: '" + arguments.usage + "' is neither 'standard' nor 'any'",
                        findCommand(name));
    }
  }
  // An empty value passes and leaves the default alone; see where `pos` is applied below.
  if (!arguments.pos.empty() && arguments.pos != "on" && arguments.pos != "off") {
    return usageError("--pos: '" + arguments.pos + "' is neither 'on' nor 'off'", findCommand(name));
  }

  CommandThesaurus thesaurus;
  std::string error;
  PairPaths paths = choosePair(arguments.pair);
  if (thesaurus.open(paths, FormsOptions{arguments.exact, arguments.hunspell}, &error) !=
      Status::kOk) {
    // The hint is added just when the paths are the built-in ones, since a user who named a
    // thesaurus already knows how.
    if (paths.builtIn) error += " (name a thesaurus with -t PREFIX or QUORLEX_THESAURUS)";
    report(error);
    return Status::kFileError;
  }
  if (name == "lookup") {
    // --exact turns off the flag passed here, so the value is negated.
    return finish(output, lookupWords(thesaurus, arguments.operands, arguments.json,
                                      !arguments.exact, output));
  }
  if (name == "forms") return finish(output, formsOfWords(thesaurus, arguments.operands, output));
  // With a seed the generator starts from that number; without one it is default-constructed.
  // lookup and forms have returned by now, as they draw nothing at random.
  Random random = seed ? Random(*seed) : Random();
  // synonym starts from different defaults than rewrite. The explicit options are laid over them
  // afterwards, so this choice has to come first.
  ReplacementOptions replacement =
      name == "synonym" ? ReplacementOptions::forWordAlone() : ReplacementOptions();
  // Assigned only if --related or --no-related was given; otherwise the default chosen above
  // stands.
  if (arguments.related) replacement.related = *arguments.related;
  replacement.generic = arguments.generic;
  if (sense) replacement.sense = *sense;
  replacement.single = arguments.single;
  if (name == "synonym") {
    return finish(output,
                  synonymWords(thesaurus, &random, replacement, arguments.operands, output));
  }
  RewriteCommand command;
  // Assigns just the base part of the rewrite options. The fields that rewrite adds keep their
  // defaults until the lines below set them.
  static_cast<ReplacementOptions&>(command.options) = replacement;
  if (rate) command.options.rate = *rate;
  command.options.stopList = !arguments.noStop;
  command.options.stopFiles = arguments.stopFiles;
  command.options.names = arguments.names;
  if (usage) command.options.usage = *usage;
  if (!arguments.pos.empty()) command.options.pos = arguments.pos == "on";
  command.files = arguments.operands;
  // Progress is wanted when asked for, or when stderr is a terminal; with stderr redirected to a
  // file it needs --progress.
  command.progress = arguments.progress || isatty(STDERR_FILENO) == 1;
  return rewrite(thesaurus, std::move(random), command, output);
}

// Builds the whole index in memory before writing, so a bad data file produces no output at all.
// Without -o the index goes to standard output, and finish then decides whether that worked.
Status runIndex(const Arguments& arguments, Output* output) {
  std::string index;
  std::string error;
  Status status = buildIndex(arguments.datFile, &index, &error);
  if (status == Status::kOk && !arguments.output.empty()) {
    status = writeFileAtomically(arguments.output, index, &error);
  }
  if (status != Status::kOk) {
    report(error);
    return status;
  }
  if (arguments.output.empty()) output->write(index);
  return finish(output, Status::kOk);
}

// Separates two kinds of failure: a pair that cannot be examined throws and gives kFileError,
// while a pair that was examined and has problems gives kNotFound. The problems and the summary
// are results, so they go to standard output.
Status runCheck(const Arguments& arguments, Output* output) {
  CheckReport checked;
  try {
    checked = checkPair(arguments.idxFile, arguments.datFile);
  } catch (const ThesaurusError& error) {
    report(error.what());
    return Status::kFileError;
  }
  for (const std::string& problem : checked.problems) {
    // Once a write fails there is no use in going through the rest; finish picks up the output's
    // status.
    if (!output->write(problem) || !output->write("\n")) break;
  }
  output->write(checked.summary);
  output->write("\n");
  return finish(output, checked.problems.empty() ? Status::kOk : Status::kNotFound);
}

// Takes no Output because the result goes to files named after the -o prefix; messages go through
// report.
Status runWordNet(const Arguments& arguments) {
  WordNetOptions options;
  options.progress = isatty(STDERR_FILENO) == 1;
  std::string error;
  Status status = buildFromWordNet(arguments.wordNetDir, arguments.output, options, &error);
  if (status != Status::kOk) report(error);
  return status;
}

// Declares the command line, parses it and dispatches. The parser stores into `arguments` and
// `app` by reference, so both must live until the command has returned.
Status run(int argc, char** argv) {
  // The server parses its own command line: its -t names databases.
  if (argc > 1 && std::strcmp(argv[1], "serve") == 0) return serve(argc - 1, argv + 1);
  // Dropping the program name makes the command's name argv[0] for the callee. Both tests look at
  // the first argument alone, so an option before "lsp" leads to the ordinary parser, which has no
  // such command.
  if (argc > 1 && std::strcmp(argv[1], "lsp") == 0) return languageServer(argc - 1, argv + 1);
  Output output;
  Arguments arguments;

  CLI::App app("quorlex");
  app.set_help_flag("-h,--help");
  app.set_version_flag("--version", std::string("quorlex ") + version());
  // Lets -t, --idx and --dat stand after the command's name as well as before it. Subcommands
  // inherit this setting when they are added, so it must precede them.
  app.fallthrough();
  // No command at all is accepted here so that it can be answered with our own message after
  // parsing; two commands are an error.
  app.require_subcommand(0, 1);
  CLI::Option* prefix = app.add_option("-t", arguments.pair.prefix);
  CLI::Option* idx = app.add_option("--idx", arguments.pair.idx);
  CLI::Option* dat = app.add_option("--dat", arguments.pair.dat);
  // A thesaurus is named either by one prefix or by both of its files: -t bars the other two, and
  // --idx and --dat each demand the other.
  prefix->excludes(idx)->excludes(dat);
  idx->needs(dat);
  dat->needs(idx);

  CLI::App* lookup = app.add_subcommand("lookup");
  lookup->add_flag("--json", arguments.json);
  lookup->add_option("WORD", arguments.operands);

  CLI::App* synonym = app.add_subcommand("synonym");
  CLI::Option* synonymSeed = synonym->add_option("--seed", arguments.seed);
  synonym->add_option("WORD", arguments.operands);

  CLI::App* forms = app.add_subcommand("forms");
  forms->add_option("WORD", arguments.operands);

  CLI::App* rewriteCommand = app.add_subcommand("rewrite");
  CLI::Option* rewriteSeed = rewriteCommand->add_option("--seed", arguments.seed);
  CLI::Option* rate = rewriteCommand->add_option("--rate", arguments.rate);
  CLI::Option* stop = rewriteCommand->add_option("--stop", arguments.stopFiles);
  rewriteCommand->add_flag("--no-stop", arguments.noStop)->excludes(stop);
  rewriteCommand->add_flag("--names", arguments.names);
  rewriteCommand->add_option("--pos", arguments.pos);
  rewriteCommand->add_option("--register", arguments.usage);
  rewriteCommand->add_flag("--progress", arguments.progress);
  rewriteCommand->add_option("FILE", arguments.operands);

  // How words are found and which synonyms replace them.
  for (CLI::App* command : {lookup, synonym, forms, rewriteCommand}) {
    command->add_option("--hunspell", arguments.hunspell);
    // The loop hands out options in layers: forms stops after --hunspell, lookup after --exact,
    // and synonym and rewrite get the rest. A new option's place relative to these two tests
    // decides who accepts it.
    if (command == forms) continue;
    command->add_flag("--exact", arguments.exact);
    if (command == lookup) continue;
    // A callback and not a bound bool, because the field has to stay unset when neither flag
    // appears.
    command->add_flag_callback("--related", [&arguments] { arguments.related = true; });
    command->add_flag_callback("--no-related", [&arguments] { arguments.related = false; });
    command->add_flag("--generic", arguments.generic);
    command->add_option("--sense", arguments.sense);
    command->add_flag("--single", arguments.single);
  }

  CLI::App* index = app.add_subcommand("index");
  index->add_option("DATFILE", arguments.datFile)->required();
  index->add_option("-o", arguments.output);

  CLI::App* check = app.add_subcommand("check");
  check->add_option("IDXFILE", arguments.idxFile)->required();
  check->add_option("DATFILE", arguments.datFile)->required();

  CLI::App* wordnet = app.add_subcommand("wordnet");
  wordnet->add_option("WNDIR", arguments.wordNetDir)->required();
  wordnet->add_option("-o", arguments.output)->required();

  // With an empty filter get_subcommands returns the declared commands; the call without arguments
  // further down returns the parsed ones.
  for (CLI::App* command : app.get_subcommands({})) command->set_help_flag("-h,--help");
  takeOneValueEach(&app);

  auto parsedCommand = [&app]() -> const CommandHelp* {
    // Evaluated at each call, after parsing has begun. A command matched before an error is
    // already listed, so `lookup --bogus` gets the usage of lookup.
    std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? nullptr : findCommand(parsed.front()->get_name());
  };

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const CommandHelp* command = parsedCommand();
    output.write(command == nullptr ? generalHelp() : commandHelp(*command));
    return finish(&output, Status::kOk);
  } catch (const CLI::CallForVersion& version) {
    output.write(std::string(version.what()) + "\n");
    return finish(&output, Status::kOk);
  } catch (const CLI::ParseError& error) {
    const CommandHelp* command = parsedCommand();
    std::string message = error.what();
    // Leftover words without a command mean that the first one was no command name: `quorlex
    // fnord` reports "unknown command 'fnord'". Help and version requests derive from ParseError
    // too, which is why their handlers come before this one.
    if (command == nullptr && dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
      std::vector<std::string> extras = app.remaining();
      if (!extras.empty()) message = "unknown command '" + extras.front() + "'";
    }
    return usageError(message, command);
  }

  const CommandHelp* command = parsedCommand();
  if (command == nullptr) return usageError("a command is needed", nullptr);
  // Two options share the seed field, one per command, and only the parsed command's can have a
  // count above 0.
  arguments.seedGiven = synonymSeed->count() + rewriteSeed->count() > 0;
  arguments.rateGiven = rate->count() > 0;
  std::string name = command->name;
  // The pair options belong to the top-level parser, so it accepts them with any command; those
  // that open no thesaurus have to refuse them here.
  bool pairGiven = prefix->count() + idx->count() + dat->count() > 0;
  if (pairGiven && !command->thesaurus) {
    return usageError("-t, --idx and --dat are for lookup, synonym and rewrite", command);
  }
  if (command->thesaurus) return runThesaurusCommand(name, arguments, &output);
  if (name == "index") return runIndex(arguments, &output);
  if (name == "check") return runCheck(arguments, &output);
  // wordnet is the one command left: serve and lsp returned at the top, the others just above.
  return runWordNet(arguments);
}

}  // namespace

}  // namespace quorlex::tools

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // A reader that goes away shows as EPIPE on a write, which ends the output quietly.
  std::signal(SIGPIPE, SIG_IGN);
  quorlex::tools::Status status = quorlex::tools::run(argc, argv);
  // Closing flushes what stdio still holds, so a full disk may show only here. An earlier failure
  // keeps its own code, because just a successful status is replaced.
  if (std::fclose(stdout) != 0 && status == quorlex::tools::Status::kOk) {
    quorlex::tools::report(std::string("standard output: ") + std::strerror(errno));
    status = quorlex::tools::Status::kFileError;
  }
  return static_cast<int>(status);
}

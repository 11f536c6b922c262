/*
 * Turns the command line of the server into database configurations and server options, opens the
 * thesauri as a catalog and runs the server on it. CLI11 only collects the values as text;
 * databaseSpecs and serverOptions check and convert them, throwing UsageProblem for serve() to
 * report. These checks come before the file limit is raised and before a thesaurus is opened, so a
 * mistyped option costs no loading. The server works on a pointer to the catalog, which therefore
 * has to outlive it.
 */
#include "tools/cli_serve.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/system_error.hpp>

#include "server/catalog.h"
#include "server/server.h"
#include "tools/cli_help.h"
#include "tools/cli_io.h"
#include "tools/cli_options.h"
#include "tools/cli_thesaurus.h"

namespace quorlex::tools {

namespace {

using boost::asio::ip::tcp;

constexpr std::uint16_t kDictPort = 2628;
constexpr std::uint16_t kHttpPort = 8080;
constexpr const char* kDefaultName = "en";
constexpr const char* kDefaultDescription = "English thesaurus (WordNet 3.0)";
// Bounds that keep the numbers sensible (and the clock arithmetic in range).
constexpr std::uint64_t kMaxConnections = 1000000;
// In seconds: 604800, one week.
constexpr std::uint64_t kMaxIdleTimeout = 7 * 24 * 3600;
constexpr std::uint64_t kMaxThreads = 1024;
// 4294967296 bytes. The shift is made on a 64-bit one because a 32-bit int cannot be shifted that
// far.
constexpr std::uint64_t kMaxBody = std::uint64_t{1} << 32;

// A bad command line: what is wrong, then how to ask for help.
struct UsageProblem {
  // Not derived from std::exception: the handler in serve() names this type, so the parsers that
  // throw it have to be called inside that try block.
  std::string message;
};

Status usageError(const std::string& message) {
  const CommandHelp* command = findCommand("serve");
  report(message + "\nUsage: " + command->usage + "\nRun 'quorlex serve --help' for more.");
  return Status::kUsage;
}

// "[ADDR:]PORT": ADDR a numeric IPv4 or IPv6 address (IPv6 in brackets) or "localhost";
// without it, the loopback address.
tcp::endpoint parseEndpoint(const std::string& option, const std::string& text) {
  std::string address = "127.0.0.1";
  std::string port = text;
  // The last colon marks the port, since an IPv6 address has colons of its own: "[::1]:2628"
  // splits into "[::1]", which then loses its brackets, and "2628". Without a colon the whole text
  // is the port.
  std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    address = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
      address = address.substr(1, address.size() - 2);
    }
    if (address == "localhost") address = "127.0.0.1";
  }
  // Digits only, because stoul would also accept a sign or leading spaces, and at most five, so
  // that it cannot overflow. "70000" passes here and is refused by the comparison that follows.
  bool digits = !port.empty() && port.size() <= 5 &&
                port.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoul(port) > std::numeric_limits<std::uint16_t>::max()) {
    throw UsageProblem{option + ": '" + text + "' has no port from 0 to 65535"};
  }
  boost::system::error_code error;
  // This parses numbers only and looks up no names. The empty address of ":80" is refused here as
  // well.
  boost::asio::ip::address parsed = boost::asio::ip::make_address(address, error);
  if (error) throw UsageProblem{option + ": '" + address + "' is not a numeric address"};
  return {parsed, static_cast<std::uint16_t>(std::stoul(port))};
}

// NAME=VALUE, with NAME usable as a DICT database name.
std::pair<std::string, std::string> parseNamed(const std::string& option, const std::string& text) {
  std::optional<std::pair<std::string, std::string>> named = splitNamed(text);
  if (!named) throw UsageProblem{option + ": '" + text + "' is not " + kNamedRule};
  return *named;
}

// Both bounds are themselves allowed. Eighteen digits make at most 999999999999999999, which fits
// in 64 bits, so stoull cannot throw; "2000" for --threads is short enough but fails against the
// bound of 1024.
std::uint64_t parseCount(const std::string& option, const std::string& text, std::uint64_t least,
                         std::uint64_t most) {
  bool digits = !text.empty() && text.size() <= 18 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoull(text) < least || std::stoull(text) > most) {
    throw UsageProblem{option + ": '" + text + "' is not a whole number from " +
                       std::to_string(least) + " to " + std::to_string(most)};
  }
  return std::stoull(text);
}

// As many open files as the system lets this process have, for many connections.
void raiseFileLimit(std::size_t maxConnections) {
  // Raises the soft limit to the hard one, which needs no privilege. A failure only brings a
  // warning, and the server starts with the limit it has.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      report(std::string("warning: raising the open-file limit: ") + std::strerror(errno));
      // The structure already holds the limit that was refused, so the one in force is read again
      // for the comparison below.
      getrlimit(RLIMIT_NOFILE, &limit);
    }
  }
  // Each connection is a descriptor; the thesauri and listeners take a few more.
  constexpr rlim_t kReserve = 64;
  // With the default of 1024 connections, a limit of 1024 brings the warning, since 1024 + 64 is
  // 1088; a limit of 1088 does not.
  if (limit.rlim_cur != RLIM_INFINITY && maxConnections + kReserve > limit.rlim_cur) {
    report("warning: --max-connections " + std::to_string(maxConnections) +
           " is more than the open-file limit (" + std::to_string(limit.rlim_cur) +
           ") allows; connections past it wait to be accepted");
  }
}

std::string hostName() {
  // Zeroed and passed as one byte shorter than it is, so the name ends in a NUL even if the system
  // cuts it off.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

// The numbers stay text until serverOptions, so that parseCount applies its own ranges and
// messages, to these defaults too.
struct Arguments {
  std::string dict;
  std::string http;
  std::vector<std::string> thesauri;
  std::vector<std::string> descriptions;
  std::string maxConnections = "1024";
  std::string idleTimeout = "300";
  std::string threads = "0";
  std::string maxBody = "1048576";
  std::string cors;
  bool logQueries = false;
  std::string hunspell;
  bool exact = false;
};

std::vector<server::DatabaseConfig> databaseSpecs(const Arguments& arguments) {
  std::vector<server::DatabaseConfig> configs;
  auto add = [&](const std::string& name, const PairPaths& paths, const std::string& description) {
    // Names have to be unique because --describe finds its database by name. Giving one twice is
    // an error rather than a replacement.
    for (const server::DatabaseConfig& config : configs) {
      if (config.name == name)
        throw UsageProblem{"-t: the database name '" + name + "' is given twice"};
    }
    server::DatabaseConfig config;
    config.name = name;
    config.description = description;
    config.options.idx = paths.idx;
    config.options.dat = paths.dat;
    config.options.forms = !arguments.exact;
    config.options.hunspell = arguments.hunspell;
    config.options.dataDir = dataFolder();
    configs.push_back(std::move(config));
  };
  if (arguments.thesauri.empty()) {
    add(kDefaultName, choosePair({}), kDefaultDescription);
  }
  for (const std::string& text : arguments.thesauri) {
    auto [name, prefix] = parseNamed("-t", text);
    // choosePair would take an empty prefix as no choice and open one of its defaults under the
    // name given here.
    if (prefix.empty()) throw UsageProblem{"-t: '" + text + "' names no PREFIX"};
    PairOptions pair;
    pair.prefix = prefix;
    add(name, choosePair(pair), "thesaurus " + std::filesystem::path(prefix).filename().string());
  }
  // Runs once the databases are listed, so that --describe en=TEXT also reaches the default one.
  // When a name is described twice, the last text stays.
  for (const std::string& text : arguments.descriptions) {
    auto [name, description] = parseNamed("--describe", text);
    bool found = false;
    for (server::DatabaseConfig& config : configs) {
      if (config.name != name) continue;
      found = true;
      // Keeps the description on one line. Each character is replaced by itself, so a carriage
      // return and line feed together become two spaces.
      for (char& c : description) {
        if (c == '\n' || c == '\r') c = ' ';
      }
      config.description = description;
    }
    if (!found) throw UsageProblem{"--describe: there is no database '" + name + "'"};
  }
  return configs;
}

server::ServerOptions serverOptions(const Arguments& arguments, bool dictGiven, bool httpGiven) {
  server::ServerOptions options;
  boost::asio::ip::address loopback = boost::asio::ip::make_address("127.0.0.1");
  // With neither option DICT is served alone, with only --http just HTTP, and with both options
  // both.
  if (dictGiven || !httpGiven) {
    options.dict = arguments.dict.empty() ? tcp::endpoint(loopback, kDictPort)
                                          : parseEndpoint("--dict", arguments.dict);
  }
  if (httpGiven) {
    options.http = arguments.http.empty() ? tcp::endpoint(loopback, kHttpPort)
                                          : parseEndpoint("--http", arguments.http);
  }
  options.maxConnections =
      parseCount("--max-connections", arguments.maxConnections, 1, kMaxConnections);
  options.idleTimeout =
      std::chrono::seconds(parseCount("--idle-timeout", arguments.idleTimeout, 1, kMaxIdleTimeout));
  options.httpSettings.maxBody = parseCount("--max-body", arguments.maxBody, 0, kMaxBody);
  options.threads = parseCount("--threads", arguments.threads, 0, kMaxThreads);
  options.httpSettings.cors = arguments.cors;
  options.httpSettings.logQueries = arguments.logQueries;
  options.dictSettings.logQueries = arguments.logQueries;
  options.dictSettings.host = hostName();
  return options;
}

}  // namespace

Status serve(int argc, char** argv) {
  Arguments arguments;
  CLI::App app("quorlex serve");
  app.set_help_flag("-h,--help");
  // Given alone, each listens on its default address.
  CLI::Option* dict = app.add_option("--dict", arguments.dict)->expected(0, 1);
  CLI::Option* http = app.add_option("--http", arguments.http)->expected(0, 1);
  app.add_option("-t", arguments.thesauri);
  app.add_option("--describe", arguments.descriptions);
  app.add_option("--max-connections", arguments.maxConnections);
  app.add_option("--idle-timeout", arguments.idleTimeout);
  app.add_option("--threads", arguments.threads);
  app.add_option("--max-body", arguments.maxBody);
  app.add_option("--cors", arguments.cors);
  app.add_flag("--log-queries", arguments.logQueries);
  app.add_option("--hunspell", arguments.hunspell);
  app.add_flag("--exact", arguments.exact);
  takeOneValueEach(&app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    Output output;
    output.write(commandHelp(*findCommand("serve")));
    output.flush();
    return output.status();
  } catch (const CLI::ParseError& error) {
    return usageError(error.what());
  }

  std::vector<server::DatabaseConfig> configs;
  server::ServerOptions options;
  try {
    configs = databaseSpecs(arguments);
    // A bare --dict and an absent one both leave the text empty; the count tells them apart.
    options = serverOptions(arguments, dict->count() > 0, http->count() > 0);
  } catch (const UsageProblem& problem) {
    return usageError(problem.message);
  }
  raiseFileLimit(options.maxConnections);

  // Optional, so that the catalog can be built inside the try block and still live after it. Being
  // declared before the server, it is also destroyed after it.
  std::optional<server::Catalog> catalog;
  try {
    catalog.emplace(std::move(configs));
  } catch (const ThesaurusError& error) {
    // The configurations have been moved away by now, so the arguments tell whether the default
    // was used. The hint is of use only then, as a user who gave -t knows the option.
    bool builtIn = arguments.thesauri.empty();
    report(std::string(error.what()) + (builtIn ? " (name a thesaurus with -t NAME=PREFIX)" : ""));
    return Status::kFileError;
  }
  try {
    // The options are moved from here on; raiseFileLimit has already read its number from them.
    server::Server running(&*catalog, std::move(options));
    running.run();
  } catch (const boost::system::system_error& error) {
    report(error.what());
    return Status::kFileError;
  }
  return Status::kOk;
}

}  // namespace quorlex::tools

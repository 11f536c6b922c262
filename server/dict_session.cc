/*
 * Answers the commands of one DICT connection from the thesauri of a catalog, appending the reply
 * bytes to a string the caller supplies. answer() takes one parsed command, deals with malformed
 * ones first, then picks a handler by the upper-cased first word. The searches resolve their
 * database name through select() and collect results before writing, because the count goes out
 * ahead of them. Text bodies pass through text(), which reads the flag that an earlier OPTION MIME
 * left in the session, so the order of commands matters. Catalog, figures and settings are held by
 * reference and only read.
 */
#include "server/dict_session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>
#include <vector>

#include "core/wordvane.h"
#include "server/dict_text.h"
#include "server/log.h"

namespace quorlex::server {

namespace {

constexpr const char* kOk = "250 ok\r\n";
constexpr const char* kNoDatabase =
    "550 invalid database, use \"SHOW DB\" for a list of databases\r\n";
constexpr const char* kNoStrategy =
    "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n";
constexpr const char* kNoMatch = "552 no match\r\n";
constexpr const char* kSyntax = "501 syntax error, illegal parameters\r\n";
constexpr const char* kMimeHeaders =
    "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n";

// Lines end in a bare LF here because the text goes through text(), where appendText() writes the
// CR LF. The status constants above are appended as they stand and so carry their own.
constexpr const char* kHelp =
    "DEFINE database word         look a word up\n"
    "MATCH database strategy word list the entries that match a word\n"
    "SHOW DB                      the databases\n"
    "SHOW STRAT                   the strategies (\".\" is lev)\n"
    "SHOW INFO database           about a database\n"
    "SHOW SERVER                  about this server\n"
    "CLIENT info                  say who the client is\n"
    "STATUS                       the server's figures\n"
    "OPTION MIME                  MIME headers before each text\n"
    "HELP                         this text\n"
    "QUIT                         end the connection\n"
    "A database may be \"*\" (every one) or \"!\" (the first that has the word).\n";

std::string upper(std::string_view word) {
  std::string result(word);
  // toupper() is undefined for negative values other than EOF, and a byte of a UTF-8 word is
  // negative where char is signed, hence the cast.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// The databases a DEFINE or MATCH looks in, in order; for "!" the search stops at the
// first that answers. Empty when `name` names none.
struct Selection {
  std::vector<Database> databases;
  bool firstOnly = false;
};

// Both wildcards copy the whole catalog in its order and differ in the flag alone; another name
// gives one database or none. Callers answer an empty list with 550, so "*" on an empty catalog
// gets that reply too.
Selection select(const Catalog& catalog, const std::string& name) {
  Selection selection;
  if (name == "*" || name == "!") {
    for (std::size_t i = 0; i < catalog.size(); ++i) selection.databases.push_back(catalog.at(i));
    selection.firstOnly = name == "!";
  } else if (Database database = catalog.find(name); database.thesaurus != nullptr) {
    selection.databases.push_back(std::move(database));
  }
  return selection;
}

// countLine(152, 3, "matches found") gives "152 3 matches found" and CR LF.
std::string countLine(int code, std::size_t count, const char* what) {
  return std::to_string(code) + " " + std::to_string(count) + " " + what + "\r\n";
}

}  // namespace

DictSession::DictSession(const Catalog& catalog, const ServerStats& stats,
                         const DictSettings& settings, std::string peer, std::uint64_t number)
    : catalog_(catalog),
      stats_(stats),
      settings_(settings),
      peer_(std::move(peer)),
      number_(number) {}

// The msg-id in the last angle brackets is pid.number.seconds@host, so session 7 of process 412
// starts it with "412.7.". The session number separates connections of one process, the pid
// separates processes running at once, and the time separates a later process that is given the
// same pid.
std::string DictSession::banner() const {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return "220 " + settings_.host + " quorlex " + version() + " <mime> <" +
         std::to_string(getpid()) + "." + std::to_string(number_) + "." + std::to_string(seconds) +
         "@" + settings_.host + ">\r\n";
}

bool DictSession::answer(const DictCommand& command, std::string* out) {
  // Counted before the checks, so overlong, badly quoted and empty commands count as well.
  ++commands_;
  if (command.problem == DictCommand::Problem::kTooLong) {
    *out += "500 line too long\r\n";
    return true;
  }
  if (command.problem == DictCommand::Problem::kBadQuoting) {
    *out += kSyntax;
    return true;
  }
  const std::vector<std::string>& words = command.words;
  // An empty command gets no reply at all, and the connection stays open.
  if (words.empty()) return true;
  // Comes after the checks above, so a command with a problem leaves no line in the log.
  if (settings_.logQueries) {
    std::string line = "dict " + peer_ + ":";
    for (const std::string& word : words) line += " " + printable(word);
    logLine(line);
  }
  // Only this copy is upper-cased. `words` stays as typed, so define() and match() get the
  // client's own spelling.
  std::string name = upper(words.front());
  // The command word is left out: "DEFINE * run" has 2 parameters.
  std::size_t parameters = words.size() - 1;
  if (name == "DEFINE") {
    if (parameters != 2) {
      *out += kSyntax;
    } else {
      define(words[1], words[2], out);
    }
  } else if (name == "MATCH") {
    if (parameters != 3) {
      *out += kSyntax;
    } else {
      match(words[1], words[2], words[3], out);
    }
  } else if (name == "SHOW") {
    show(command, out);
  } else if (name == "CLIENT") {
    // A new CLIENT replaces the earlier name. The words are joined by single spaces, so "my" and
    // "client" become "my client"; without any, the name ends up empty and the reply is still 250.
    client_.clear();
    for (std::size_t i = 1; i < words.size(); ++i) client_ += (i > 1 ? " " : "") + words[i];
    *out += kOk;
  } else if (name == "STATUS") {
    status(out);
  } else if (name == "HELP") {
    text("113 help text follows\r\n", kHelp, out);
    *out += kOk;
  } else if (name == "OPTION") {
    if (parameters == 1 && upper(words[1]) == "MIME") {
      // Stays set for the rest of the session, as no command clears it.
      mime_ = true;
      *out += kOk;
    } else {
      *out += kSyntax;
    }
  } else if (name == "AUTH" || name == "SASLAUTH" || name == "SASLRESP") {
    *out += "502 command not implemented\r\n";
  } else if (name == "QUIT") {
    *out += "221 bye\r\n";
    return false;
  } else {
    *out += "500 unknown command\r\n";
  }
  return true;
}

// The definitions are built in a buffer of their own because the 150 line, which carries the
// total, must precede them. With "!" and three databases of which only the second has the word, in
// two entries, the loop stops after the second; the reply is a 150 line with the count 2, two 151
// texts and the closing 250.
void DictSession::define(const std::string& database, const std::string& word, std::string* out) {
  Selection selection = select(catalog_, database);
  if (selection.databases.empty()) {
    *out += kNoDatabase;
    return;
  }
  std::string answers;
  std::size_t count = 0;
  for (const Database& db : selection.databases) {
    std::vector<Entry> entries = db.thesaurus->lookup(word);
    for (const Entry& entry : entries) {
      // Each definition is a complete text with its own status line and closing ".", unlike
      // match(), which puts its lines into one shared text.
      text("151 " + quoted(entry.found) + " " + db.config->name + " " +
               quoted(db.config->description) + "\r\n",
           definitionText(word, entry), &answers);
    }
    count += entries.size();
    if (selection.firstOnly && !entries.empty()) break;
  }
  if (count == 0) {
    *out += kNoMatch;
    return;
  }
  *out += countLine(150, count, "definitions retrieved");
  *out += answers;
  *out += kOk;
}

// The database is checked before the strategy, so a command wrong in both gets 550. The matches of
// the searched databases go into one text, a line for each, under a single 152 line.
void DictSession::match(const std::string& database, const std::string& strategy,
                        const std::string& word, std::string* out) {
  Selection selection = select(catalog_, database);
  if (selection.databases.empty()) {
    *out += kNoDatabase;
    return;
  }
  Strategy chosen = defaultStrategy().strategy;
  if (strategy != ".") {
    const StrategyInfo* info = findStrategy(strategy);
    if (info == nullptr) {
      *out += kNoStrategy;
      return;
    }
    chosen = info->strategy;
  }
  std::string lines;
  std::size_t count = 0;
  // The time limit is the command's, however many databases it searches.
  MatchLimits limits = settings_.limits;
  auto deadline = std::chrono::steady_clock::now() + limits.time;
  for (const Database& db : selection.databases) {
    // After the deadline the difference is negative, and the clamp passes 0 instead. With 500 ms
    // allowed and 200 ms spent on the first database, the second gets about 300 ms.
    limits.time = std::max(std::chrono::milliseconds(0),
                           std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now()));
    // Qualified because the member match() hides the free function of that name in this scope.
    MatchResult result = server::match(*db.thesaurus, chosen, word, limits);
    // An error ends the command with the 501 line alone; matches gathered from earlier databases
    // are dropped.
    if (!result.error.empty()) {
      *out += "501 bad regular expression: " + printable(result.error) + "\r\n";
      return;
    }
    for (const std::string& found : result.words)
      lines += db.config->name + " " + quoted(found) + "\n";
    count += result.words.size();
    if (selection.firstOnly && !result.words.empty()) break;
  }
  if (count == 0) {
    *out += kNoMatch;
    return;
  }
  text(countLine(152, count, "matches found"), lines, out);
  *out += kOk;
}

void DictSession::show(const DictCommand& command, std::string* out) {
  const std::vector<std::string>& words = command.words;
  // For a bare SHOW this is empty and matches no branch, which leads to the syntax error at the
  // end. So does a surplus word, as in "SHOW DB x", because each branch also checks the number of
  // words.
  std::string what = words.size() > 1 ? upper(words[1]) : "";
  if ((what == "DB" || what == "DATABASES") && words.size() == 2) {
    std::string lines;
    for (std::size_t i = 0; i < catalog_.size(); ++i) {
      const DatabaseConfig& config = *catalog_.at(i).config;
      lines += config.name + " " + quoted(config.description) + "\n";
    }
    text(countLine(110, catalog_.size(), "databases present"), lines, out);
    *out += kOk;
  } else if ((what == "STRAT" || what == "STRATEGIES") && words.size() == 2) {
    std::string lines;
    for (const StrategyInfo& info : strategies()) {
      lines += std::string(info.name) + " " + quoted(info.description) + "\n";
    }
    text(countLine(111, strategies().size(), "strategies available"), lines, out);
    *out += kOk;
  } else if (what == "INFO" && words.size() == 3) {
    // This asks the catalog directly and not through select(), so "*" and "!" are not expanded
    // here.
    Database db = catalog_.find(words[2]);
    if (db.thesaurus == nullptr) {
      *out += kNoDatabase;
      return;
    }
    // Any client may ask, so nothing says where the files are on this machine: not their
    // paths, nor the note on word forms, which names them.
    const Thesaurus& th = *db.thesaurus;
    std::string info = db.config->name + ": " + db.config->description + "\n\n" +
                       "Entries: " + std::to_string(th.size()) + "\n" +
                       "Character set of the files: " + th.charset() + " (sent as UTF-8)\n" +
                       "Language: " + (th.language().empty() ? "unknown" : th.language()) +
                       "\n" + "Word forms: " + (th.formsAvailable() ? "yes" : "no") + "\n";
    text("112 database information follows\r\n", info, out);
    *out += kOk;
  } else if (what == "SERVER" && words.size() == 2) {
    std::string info = std::string("quorlex ") + version() + ": synonyms from thesauri\n" +
                       "Databases: " + std::to_string(catalog_.size()) + "\n" +
                       "Default strategy (\".\"): " + defaultStrategy().name + "\n" +
                       "Capabilities: mime\n";
    text("114 server information follows\r\n", info, out);
    *out += kOk;
  } else {
    *out += kSyntax;
  }
}

// Uptime is measured on the steady clock, which a change of the system time does not move. The
// counters are loaded one after another, so on a busy server they need not describe the same
// instant.
void DictSession::status(std::string* out) const {
  auto up = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                             stats_.started)
                .count();
  *out += "210 status: up " + std::to_string(up) + " s, " + std::to_string(stats_.open.load()) +
          " connections open, " + std::to_string(stats_.accepted.load()) + " served, " +
          std::to_string(stats_.answered.load()) + " answers\r\n";
}

// The MIME headers and their blank line go straight to `*out`; the body alone has its line ends
// and leading dots treated by appendText(). The status line must therefore bring its own CR LF,
// while the body may use bare LF.
void DictSession::text(const std::string& statusLine, const std::string& body,
                       std::string* out) const {
  *out += statusLine;
  if (mime_) *out += kMimeHeaders;
  appendText(body, out);
}

}  // namespace quorlex::server

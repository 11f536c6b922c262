// One DICT conversation, apart from its socket: commands in, the bytes of the answers
// out, in the order asked. It holds what a connection negotiates (OPTION MIME, the
// client's name) and answers from the catalog.
#ifndef QUORLEX_SERVER_DICT_SESSION_H_
#define QUORLEX_SERVER_DICT_SESSION_H_

#include <cstdint>
#include <string>

#include "server/catalog.h"
#include "server/dict_parser.h"
#include "server/stats.h"
#include "server/strategies.h"

namespace quorlex::server {

// What every DICT session of a server shares.
struct DictSettings {
  std::string host = "localhost";  // the server's name in the banner and msg-ids
  MatchLimits limits;
  bool logQueries = false;  // log each command with its words
};

class DictSession {
 public:
  // `catalog`, `stats` and `settings` must outlive the session. `peer` names the client
  // in log lines; `number` makes the banner's msg-id unique among this process's.
  DictSession(const Catalog& catalog, const ServerStats& stats, const DictSettings& settings,
              std::string peer, std::uint64_t number);

  // Not copyable: a conversation happens once.
  DictSession(const DictSession&) = delete;
  DictSession& operator=(const DictSession&) = delete;

  // The 220 line the server greets with.
  std::string banner() const;

  // Appends the answer to `command` to `*out`. False when the connection is to close
  // after the answer is sent (QUIT).
  bool answer(const DictCommand& command, std::string* out);

  std::uint64_t commands() const { return commands_; }
  const std::string& client() const { return client_; }

 private:
  void define(const std::string& database, const std::string& word, std::string* out);
  void match(const std::string& database, const std::string& strategy, const std::string& word,
             std::string* out);
  void show(const DictCommand& command, std::string* out);
  void status(std::string* out) const;
  // A text answer: its status line, MIME headers when asked for, the text.
  void text(const std::string& statusLine, const std::string& body, std::string* out) const;

  const Catalog& catalog_;
  const ServerStats& stats_;
  const DictSettings& settings_;
  std::string peer_;
  std::uint64_t number_;
  bool mime_ = false;
  std::string client_;  // as CLIENT said, for the log
  std::uint64_t commands_ = 0;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_DICT_SESSION_H_

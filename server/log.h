// The server's log: one line on stderr for each event, "quorlex: " first, written whole
// even when many threads log at once.
#ifndef QUORLEX_SERVER_LOG_H_
#define QUORLEX_SERVER_LOG_H_

#include <chrono>
#include <string>
#include <string_view>

namespace quorlex::server {

// Writes "quorlex: ", `message` and a line end to stderr in one piece.
void logLine(std::string_view message);

// `text` as a log shows a client's bytes: printable ASCII as it is, every other byte as
// \xHH, so that no client can write control characters into the log.
std::string printable(std::string_view text);

// The time from `start` to now, as a log line shows it: "12.3 s".
std::string secondsSince(std::chrono::steady_clock::time_point start);

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_LOG_H_

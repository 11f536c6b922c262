// What the server counts as it runs, for STATUS and the health check.
#ifndef QUORLEX_SERVER_STATS_H_
#define QUORLEX_SERVER_STATS_H_

#include <atomic>
#include <chrono>
#include <cstdint>

namespace quorlex::server {

struct ServerStats {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::atomic<std::uint64_t> open{0};      // connections open now
  std::atomic<std::uint64_t> accepted{0};  // connections served since the start
  std::atomic<std::uint64_t> refused{0};   // connections turned away at the limit
  std::atomic<std::uint64_t> answered{0};  // commands and requests answered
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_STATS_H_

// One DICT client's socket: reads its lines, has its session answer them in order, and
// writes the answers back. Pipelined lines are answered in turn; no more is read while
// an answer is being written, so a client that does not read its answers only fills
// its own socket buffer.
#ifndef QUORLEX_SERVER_DICT_CONNECTION_H_
#define QUORLEX_SERVER_DICT_CONNECTION_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "server/connection_manager.h"
#include "server/dict_parser.h"
#include "server/dict_session.h"

namespace quorlex::server {

class DictConnection : public Connection, public std::enable_shared_from_this<DictConnection> {
 public:
  // The manager, catalog, stats and settings must outlive the connection. `idle` is how
  // long a client may say nothing (or read nothing) before the connection is closed.
  DictConnection(boost::asio::ip::tcp::socket socket, ConnectionManager* manager,
                 const Catalog& catalog, ServerStats* stats, const DictSettings& settings,
                 std::chrono::seconds idle, std::uint64_t number);

  // Not copyable: it owns the socket.
  DictConnection(const DictConnection&) = delete;
  DictConnection& operator=(const DictConnection&) = delete;

  void start() override;
  void finish() override;
  void refuse() override;

 private:
  static constexpr std::size_t kReadSize = 4096;
  // Answers are gathered up to about this many bytes before they are written.
  static constexpr std::size_t kWriteAt = 64 * 1024;

  void answerPending();
  void write();
  void read();
  void close(const std::string& why);

  boost::beast::tcp_stream stream_;
  ConnectionManager* manager_;
  ServerStats* stats_;
  std::chrono::seconds idle_;
  std::string peer_;
  DictSession session_;
  DictParser parser_;
  std::array<char, kReadSize> input_;
  std::string output_;
  std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
  bool reading_ = false;
  bool closeAfterWrite_ = false;
  bool finishing_ = false;
  bool closed_ = false;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_DICT_CONNECTION_H_

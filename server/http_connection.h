// One HTTP client's socket: Beast reads each request within the header and body limits,
// the API answers it, Beast writes the response; keep-alive holds the connection for
// the next request until the client closes it, says nothing for too long, or the server
// stops.
#ifndef QUORLEX_SERVER_HTTP_CONNECTION_H_
#define QUORLEX_SERVER_HTTP_CONNECTION_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include "server/connection_manager.h"
#include "server/http_api.h"

namespace quorlex::server {

class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
 public:
  // The largest request head (request line and header fields together), in bytes.
  static constexpr std::uint32_t kHeaderLimit = 16 * 1024;

  // The manager, API and settings must outlive the connection. `idle` bounds the wait
  // for each request (all of it) and the writing of each response.
  HttpConnection(boost::asio::ip::tcp::socket socket, ConnectionManager* manager,
                 const HttpApi& api, const HttpSettings& settings, ServerStats* stats,
                 std::chrono::seconds idle);

  // Not copyable: it owns the socket.
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void start() override;
  void finish() override;
  void refuse() override;

 private:
  void read();
  void onRead(boost::beast::error_code error);
  void write();
  void close(const std::string& why);

  boost::beast::tcp_stream stream_;
  ConnectionManager* manager_;
  const HttpApi& api_;
  const HttpSettings& settings_;
  ServerStats* stats_;
  std::chrono::seconds idle_;
  std::string peer_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  HttpResponse response_;
  std::uint64_t requests_ = 0;
  std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
  bool reading_ = false;
  bool finishing_ = false;
  bool closed_ = false;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_HTTP_CONNECTION_H_

// One listening socket: accepts connections, gives each a strand of its own and the
// protocol's connection object, and hands it to the manager (which may refuse it).
#ifndef QUORLEX_SERVER_LISTENER_H_
#define QUORLEX_SERVER_LISTENER_H_

#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "server/connection_manager.h"

namespace quorlex::server {

class Listener {
 public:
  using Factory = std::function<std::shared_ptr<Connection>(boost::asio::ip::tcp::socket)>;

  // Binds and listens on `endpoint` (port 0: one the system chooses). Throws
  // boost::system::system_error when it cannot. `io` and `manager` must outlive it.
  Listener(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint,
           std::string protocol, ConnectionManager* manager, Factory factory);

  // Not copyable or movable: its handlers refer to it.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The address it listens on.
  boost::asio::ip::tcp::endpoint endpoint() const { return endpoint_; }
  const std::string& protocol() const { return protocol_; }

  // Starts accepting.
  void start();
  // Stops accepting and closes the socket; may be called from any thread.
  void stop();

 private:
  void accept();

  boost::asio::io_context& io_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer pause_;
  boost::asio::ip::tcp::endpoint endpoint_;
  std::string protocol_;
  ConnectionManager* manager_;
  Factory factory_;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_LISTENER_H_

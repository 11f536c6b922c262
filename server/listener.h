// One listening socket: accepts connections, puts each on the pool's next io_context
// in the protocol's connection object, and hands it to the manager (which may refuse
// it).
#ifndef QUORLEX_SERVER_LISTENER_H_
#define QUORLEX_SERVER_LISTENER_H_

#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/connection_manager.h"
#include "server/io_pool.h"

namespace quorlex::server {

class Listener {
 public:
  using Factory = std::function<std::shared_ptr<Connection>(boost::asio::ip::tcp::socket)>;

  // Binds and listens on `endpoint` (port 0: one the system chooses). Throws
  // boost::system::system_error when it cannot. `pool` and `manager` must outlive it.
  Listener(IoPool* pool, const boost::asio::ip::tcp::endpoint& endpoint, std::string protocol,
           ConnectionManager* manager, Factory factory);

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

  IoPool* pool_;
  boost::asio::ip::tcp::acceptor acceptor_;  // on the pool's main io_context
  boost::asio::steady_timer pause_;
  boost::asio::ip::tcp::endpoint endpoint_;
  std::string protocol_;
  ConnectionManager* manager_;
  Factory factory_;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_LISTENER_H_

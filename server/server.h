// The server: one event loop run by a few threads, a listener for each protocol asked
// for, the connection manager, and the signals that steer it (SIGINT and SIGTERM end it
// gracefully, SIGHUP reopens every thesaurus).
//
//   quorlex::server::Catalog catalog(specs);
//   quorlex::server::ServerOptions options;
//   options.dict = tcp::endpoint(make_address("127.0.0.1"), 2628);
//   quorlex::server::Server server(&catalog, options);   // listening from here on
//   server.run();                                       // until SIGTERM
#ifndef QUORLEX_SERVER_SERVER_H_
#define QUORLEX_SERVER_SERVER_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/catalog.h"
#include "server/connection_manager.h"
#include "server/dict_session.h"
#include "server/http_api.h"
#include "server/listener.h"
#include "server/stats.h"

namespace quorlex::server {

struct ServerOptions {
  std::optional<boost::asio::ip::tcp::endpoint> dict;  // where DICT is served; none: not
  std::optional<boost::asio::ip::tcp::endpoint> http;  // where HTTP is served; none: not
  std::size_t maxConnections = 1024;  // of both protocols together
  std::chrono::seconds idleTimeout{300};
  // How long answers in progress may take to finish once SIGINT or SIGTERM came.
  std::chrono::seconds gracePeriod{10};
  std::size_t threads = 0;  // 0: one for each hardware thread
  DictSettings dictSettings;
  HttpSettings httpSettings;
};

class Server {
 public:
  // Binds the listeners and takes the signals; throws boost::system::system_error when an
  // address cannot be bound. `catalog` must outlive the server.
  Server(Catalog* catalog, ServerOptions options);
  ~Server();

  // Not copyable or movable: handlers refer to it.
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Serves until SIGINT or SIGTERM, then until the connections have finished or the
  // grace period is over. Logs where it listens first ("dict listening on ADDR:PORT").
  void run();

 private:
  void waitForSignal();
  void shutDown();

  // Declared first, destroyed last: every object below holds handlers or sockets on it.
  boost::asio::io_context io_;
  Catalog* catalog_;
  ServerOptions options_;
  ServerStats stats_;
  HttpApi api_;
  ConnectionManager manager_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  boost::asio::signal_set signals_;
  boost::asio::steady_timer grace_;
  bool stopping_ = false;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_SERVER_H_

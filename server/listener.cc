/*
 * Accepts connections on one socket in a loop: each accept's handler starts the next, so one
 * accept at most is pending. The acceptor and the pause timer are used on one strand, which
 * start() and stop() enter by dispatch, while each accepted socket gets a strand of its own.
 */
#include "server/listener.h"

#include <cerrno>
#include <chrono>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "server/log.h"
#include "server/sockets.h"

namespace quorlex::server {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// How long accepting pauses when the process is out of file descriptors, rather than
// failing at once again and again.
constexpr std::chrono::milliseconds kPauseWhenFull{100};

}  // namespace

Listener::Listener(asio::io_context& io, const tcp::endpoint& endpoint, std::string protocol,
                   ConnectionManager* manager, Factory factory)
    : io_(io), strand_(asio::make_strand(io)), acceptor_(strand_), pause_(strand_),
      protocol_(std::move(protocol)), manager_(manager), factory_(std::move(factory)) {
  try {
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // Read back from the socket, so that a requested port 0 becomes the port really bound.
    endpoint_ = acceptor_.local_endpoint();
  } catch (const boost::system::system_error& error) {
    // Rethrown with the protocol and address, which the plain error code does not tell.
    throw boost::system::system_error(error.code(), protocol_ + " " + endpointName(endpoint));
  }
}

void Listener::start() {
  asio::dispatch(strand_, [this] { accept(); });
}

void Listener::stop() {
  asio::dispatch(strand_, [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    pause_.cancel();
  });
}

void Listener::accept() {
  acceptor_.async_accept(asio::make_strand(io_), [this](boost::system::error_code error,
                                                        tcp::socket socket) {
    // A pause that ends just as stop() runs can start an accept on the closed acceptor; that fails
    // with another error, hence the second test.
    if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (error) {
      logLine(protocol_ + " " + endpointName(endpoint_) + ": accepting: " + error.message());
      // Without a free descriptor the waiting connection stays queued, so accepting again at once
      // would fail the same way.
      if (error.value() == EMFILE || error.value() == ENFILE || error == asio::error::no_buffer_space) {
        pause_.expires_after(kPauseWhenFull);
        pause_.async_wait([this](boost::system::error_code waited) {
          // stop() cancels the pause, and the error then set keeps the loop from resuming.
          if (!waited) accept();
        });
        return;
      }
      accept();
      return;
    }
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::shared_ptr<Connection> connection = factory_(std::move(socket));
    if (!manager_->admit(connection)) connection->refuse();
    accept();
  });
}

}  // namespace quorlex::server

#include "server/sockets.h"

#include <boost/asio/buffer.hpp>

namespace quorlex::server {

namespace asio = boost::asio;

std::string endpointName(const asio::ip::tcp::endpoint& endpoint) {
  std::string address = endpoint.address().to_string();
  if (endpoint.address().is_v6()) address = "[" + address + "]";
  return address + ":" + std::to_string(endpoint.port());
}

std::string peerName(const asio::ip::tcp::socket& socket) {
  boost::system::error_code error;
  asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
  return error ? "unknown" : endpointName(peer);
}

void refuseSocket(asio::ip::tcp::socket* socket, std::string_view bytes) {
  boost::system::error_code ignored;
  socket->non_blocking(true, ignored);
  socket->write_some(asio::buffer(bytes.data(), bytes.size()), ignored);
  socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket->close(ignored);
}

}  // namespace quorlex::server

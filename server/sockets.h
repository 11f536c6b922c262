// What the connections of both protocols do with their sockets alike.
#ifndef QUORLEX_SERVER_SOCKETS_H_
#define QUORLEX_SERVER_SOCKETS_H_

#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>

namespace quorlex::server {

// "ADDRESS:PORT" ("[ADDRESS]:PORT" for IPv6), as log lines name an endpoint.
std::string endpointName(const boost::asio::ip::tcp::endpoint& endpoint);

// The socket's peer as endpointName() writes it, or "unknown" when the socket no longer
// says.
std::string peerName(const boost::asio::ip::tcp::socket& socket);

// Writes what the socket takes at once of `bytes`, without waiting, then closes it.
void refuseSocket(boost::asio::ip::tcp::socket* socket, std::string_view bytes);

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_SOCKETS_H_

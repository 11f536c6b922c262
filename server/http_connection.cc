#include "server/http_connection.h"

#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "server/log.h"
#include "server/sockets.h"

namespace quorlex::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, ConnectionManager* manager,
                               const HttpApi& api, const HttpSettings& settings, ServerStats* stats)
    : socket_(std::move(socket)),
      manager_(manager),
      api_(api),
      settings_(settings),
      stats_(stats),
      peer_(peerName(socket_)) {}

void HttpConnection::start() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->read(); });
}

void HttpConnection::finish() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
    self->finishing_ = true;
    if (self->reading_) self->socket_.cancel();
  });
}

void HttpConnection::closeIfIdleSince(std::chrono::steady_clock::time_point limit) {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this(), limit] {
    if (self->active_ < limit)
      self->close(self->reading_ ? "idle timeout" : "the client read nothing");
  });
}

void HttpConnection::refuse() {
  HttpResponse busy = api_.error(http::status::service_unavailable, "too many connections");
  busy.set(http::field::retry_after, "1");
  std::string bytes = "HTTP/1.1 503 Service Unavailable\r\n";
  for (const auto& field : busy) {
    bytes += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
  }
  bytes += "\r\n" + busy.body();
  refuseSocket(&socket_, bytes);
}

void HttpConnection::read() {
  if (finishing_) {
    close("server shutting down");
    return;
  }
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(settings_.maxBody);
  reading_ = true;
  active_ = std::chrono::steady_clock::now();
  http::async_read(socket_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                     self->reading_ = false;
                     if (!self->closed_) self->onRead(error);
                   });
}

void HttpConnection::onRead(beast::error_code error) {
  if (error == http::error::end_of_stream) {
    close("closed by the client");
    return;
  }
  if (error == asio::error::operation_aborted && finishing_) {
    close("server shutting down");
    return;
  }
  if (error == http::error::header_limit) {
    response_ =
        api_.error(http::status::request_header_fields_too_large,
                   "the request head is longer than " + std::to_string(kHeaderLimit) + " bytes");
  } else if (error == http::error::body_limit) {
    response_ =
        api_.error(http::status::payload_too_large,
                   "the body is longer than " + std::to_string(settings_.maxBody) + " bytes");
  } else if (error &&
             error.category() == http::make_error_code(http::error::end_of_stream).category()) {
    response_ = api_.error(http::status::bad_request, "no HTTP request: " + error.message());
  } else if (error) {
    close(error.message());
    return;
  } else {
    ++requests_;
    ++stats_->answered;
    response_ = api_.handle(parser_->get(), peer_);
    if (finishing_) response_.keep_alive(false);
  }
  write();
}

void HttpConnection::write() {
  active_ = std::chrono::steady_clock::now();
  http::async_write(socket_, response_,
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      if (error) {
                        self->close(error.message());
                      } else if (!self->response_.keep_alive()) {
                        self->close(self->finishing_ ? "server shutting down" : "done");
                      } else {
                        self->read();
                      }
                    });
}

void HttpConnection::close(const std::string& why) {
  if (closed_) return;
  closed_ = true;
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  logLine("http " + peer_ + ": " + std::to_string(requests_) + " requests in " +
          secondsSince(opened_) + ", " + why);
  manager_->remove(this);
}

}  // namespace quorlex::server

/*
 * Serves one HTTP client as a loop of read, answer and write, where each completed step starts the
 * next until close() ends it. Pending handlers hold a shared_ptr to the connection, so it lives
 * while an operation is under way. The handlers and finish() run on the stream's executor, a
 * strand when the socket comes from the listener, so reading_ and finishing_ need no lock.
 */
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

// peer_ is taken from stream_, since the parameter has been moved from by then; stream_ must stay
// declared before it.
HttpConnection::HttpConnection(asio::ip::tcp::socket socket, ConnectionManager* manager,
                               const HttpApi& api, const HttpSettings& settings,
                               ServerStats* stats, std::chrono::seconds idle)
    : stream_(std::move(socket)), manager_(manager), api_(api), settings_(settings),
      stats_(stats), idle_(idle), peer_(peerName(stream_.socket())) {}

void HttpConnection::start() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
}

void HttpConnection::finish() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    self->finishing_ = true;
    // Cancelling only during a read leaves a response in progress alone; once that is written,
    // read() sees finishing_ and closes.
    if (self->reading_) self->stream_.socket().cancel();
  });
}

void HttpConnection::refuse() {
  HttpResponse busy = api_.error(http::status::service_unavailable, "too many connections");
  busy.set(http::field::retry_after, "1");
  // The loop below adds only the fields, so this status line must agree with the status passed to
  // error().
  std::string bytes = "HTTP/1.1 503 Service Unavailable\r\n";
  for (const auto& field : busy) {
    bytes += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
  }
  bytes += "\r\n" + busy.body();
  refuseSocket(&stream_.socket(), bytes);
}

void HttpConnection::read() {
  if (finishing_) {
    close("server shutting down");
    return;
  }
  // A parser takes one message, so each request gets a new one; buffer_ stays, as it may already
  // hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(settings_.maxBody);
  reading_ = true;
  stream_.expires_after(idle_);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                     self->reading_ = false;
                     self->onRead(error);
                   });
}

void HttpConnection::onRead(beast::error_code error) {
  // Tested first because end_of_stream shares its category with the parse errors below and would
  // otherwise be answered with 400.
  if (error == http::error::end_of_stream) {
    close("closed by the client");
    return;
  }
  if (error == asio::error::operation_aborted && finishing_) {
    close("server shutting down");
    return;
  }
  if (error == beast::error::timeout) {
    close("idle timeout");
    return;
  }
  if (error == http::error::header_limit) {
    response_ = api_.error(http::status::request_header_fields_too_large,
                           "the request head is longer than " + std::to_string(kHeaderLimit) +
                               " bytes");
  } else if (error == http::error::body_limit) {
    response_ = api_.error(http::status::payload_too_large,
                           "the body is longer than " + std::to_string(settings_.maxBody) +
                               " bytes");
  } else if (error && error.category() == http::make_error_code(http::error::end_of_stream).category()) {
    // Other errors of Beast's HTTP category land here, including a connection closed midway
    // through a request.
    response_ = api_.error(http::status::bad_request, "no HTTP request: " + error.message());
  } else if (error) {
    close(error.message());
    return;
  } else {
    ++requests_;
    ++stats_->answered;
    response_ = api_.handle(parser_->get(), peer_);
    // finish() may have run after the read completed but before this handler; the client still
    // gets its answer, marked as the last.
    if (finishing_) response_.keep_alive(false);
  }
  write();
}

void HttpConnection::write() {
  stream_.expires_after(idle_);
  http::async_write(stream_, response_,
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      if (error) {
                        self->close(error == beast::error::timeout ? "the client read nothing"
                                                                   : error.message());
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
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
  logLine("http " + peer_ + ": " + std::to_string(requests_) + " requests in " +
          secondsSince(opened_) + ", " + why);
  // The calling handler still holds self, so the object outlives its removal here.
  manager_->remove(this);
}

}  // namespace quorlex::server

#include "server/dict_connection.h"

#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>

#include "server/log.h"
#include "server/sockets.h"

namespace quorlex::server {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

DictConnection::DictConnection(asio::ip::tcp::socket socket, ConnectionManager* manager,
                               const Catalog& catalog, ServerStats* stats,
                               const DictSettings& settings, std::uint64_t number)
    : socket_(std::move(socket)),
      manager_(manager),
      stats_(stats),
      peer_(peerName(socket_)),
      session_(catalog, *stats, settings, peer_, number) {}

void DictConnection::start() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
    if (self->finishing_) {
      self->close("server shutting down");
      return;
    }
    self->output_ = self->session_.banner();
    self->write();
  });
}

void DictConnection::finish() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
    self->finishing_ = true;
    // A connection waiting for its client is told at once; one answering finishes first.
    if (self->reading_) self->socket_.cancel();
  });
}

void DictConnection::refuse() {
  refuseSocket(&socket_, "420 server temporarily unavailable: too many connections\r\n");
}

void DictConnection::closeIfIdleSince(Clock::time_point limit) {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this(), limit] {
    if (self->active_ < limit)
      self->close(self->reading_ ? "idle timeout" : "the client read nothing");
  });
}

void DictConnection::answerPending() {
  DictCommand command;
  while (output_.size() < kWriteAt && parser_.next(&command)) {
    ++stats_->answered;
    if (!session_.answer(command, &output_)) {
      closeAfterWrite_ = true;
      break;
    }
  }
  if (output_.empty()) {
    read();
  } else {
    write();
  }
}

void DictConnection::write() {
  // A piece at a time, so that a client taking a long answer slowly is not idle.
  socket_.async_write_some(
      asio::buffer(output_.data() + written_, output_.size() - written_),
      [self = shared_from_this()](boost::system::error_code error, std::size_t size) {
        if (error) {
          self->close(error.message());
          return;
        }
        self->active_ = Clock::now();
        self->written_ += size;
        if (self->written_ < self->output_.size()) {
          self->write();
          return;
        }
        self->output_.clear();
        self->written_ = 0;
        if (self->closeAfterWrite_) {
          self->close(self->finishing_ ? "server shutting down" : "quit");
        } else if (self->finishing_) {
          self->close("server shutting down");
        } else {
          self->answerPending();
        }
      });
}

void DictConnection::read() {
  if (finishing_) {
    close("server shutting down");
    return;
  }
  reading_ = true;
  socket_.async_read_some(
      asio::buffer(input_),
      [self = shared_from_this()](boost::system::error_code error, std::size_t size) {
        self->reading_ = false;
        if (self->closed_) return;
        if (error == asio::error::operation_aborted && self->finishing_) {
          self->output_ = "421 server shutting down\r\n";
          self->closeAfterWrite_ = true;
          self->write();
          return;
        }
        if (error) {
          self->close(error == asio::error::eof ? "closed by the client" : error.message());
          return;
        }
        self->active_ = Clock::now();
        self->parser_.feed(std::string_view(self->input_.data(), size));
        self->answerPending();
      });
}

void DictConnection::close(const std::string& why) {
  if (closed_) return;
  closed_ = true;
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  std::string client = session_.client().empty() ? "" : " (" + printable(session_.client()) + ")";
  logLine("dict " + peer_ + client + ": " + std::to_string(session_.commands()) + " commands in " +
          secondsSince(opened_) + ", " + why);
  manager_->remove(this);
}

}  // namespace quorlex::server

/*
 * Runs one DICT conversation as a chain of asynchronous steps. start() writes the banner; each
 * finished write leads to answerPending(), which answers the commands already buffered and then
 * writes their output or reads more. A read and a write are never outstanding together, and each
 * handler holds a shared_ptr that keeps the object alive. The conversation ends in close(), which
 * takes the connection out of the manager.
 */
#include "server/dict_connection.h"

#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>

#include "server/log.h"
#include "server/sockets.h"

namespace quorlex::server {

namespace asio = boost::asio;
namespace beast = boost::beast;

// Members are initialised in declaration order, and this relies on it: peer_ is read from the
// socket already moved into stream_, and session_ is given peer_.
DictConnection::DictConnection(asio::ip::tcp::socket socket, ConnectionManager* manager,
                               const Catalog& catalog, ServerStats* stats,
                               const DictSettings& settings, std::chrono::seconds idle,
                               std::uint64_t number)
    : stream_(std::move(socket)), manager_(manager), stats_(stats), idle_(idle),
      peer_(peerName(stream_.socket())), session_(catalog, *stats, settings, peer_, number) {}

void DictConnection::start() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    // finishAll() can reach an admitted connection before this runs, so the flag is checked before
    // the banner goes out.
    if (self->finishing_) {
      self->close("server shutting down");
      return;
    }
    self->output_ = self->session_.banner();
    self->write();
  });
}

void DictConnection::finish() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    self->finishing_ = true;
    // A connection waiting for its client is told at once; one answering finishes first.
    if (self->reading_) self->stream_.socket().cancel();
  });
}

void DictConnection::refuse() {
  refuseSocket(&stream_.socket(), "420 server temporarily unavailable: too many connections\r\n");
}

void DictConnection::answerPending() {
  DictCommand command;
  // Stops once output_ holds 64 KiB, though the last answer may carry it past that. Commands still
  // in the parser wait for the write handler, which comes back here.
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
  // Set once for the whole write, however many partial sends it takes.
  stream_.expires_after(idle_);
  asio::async_write(stream_, asio::buffer(output_),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      if (error) {
                        self->close(error == beast::error::timeout ? "the client read nothing"
                                                                   : error.message());
                        return;
                      }
                      self->output_.clear();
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
  stream_.expires_after(idle_);
  stream_.async_read_some(
      asio::buffer(input_), [self = shared_from_this()](beast::error_code error, std::size_t size) {
        self->reading_ = false;
        // A cancelled read counts as shutdown only when finish() set the flag. The 421 line then
        // goes through write(), whose handler closes because closeAfterWrite_ is set.
        if (error == asio::error::operation_aborted && self->finishing_) {
          self->output_ = "421 server shutting down\r\n";
          self->closeAfterWrite_ = true;
          self->write();
          return;
        }
        if (error) {
          self->close(error == asio::error::eof         ? "closed by the client"
                      : error == beast::error::timeout ? "idle timeout"
                                                        : error.message());
          return;
        }
        self->parser_.feed(std::string_view(self->input_.data(), size));
        self->answerPending();
      });
}

void DictConnection::close(const std::string& why) {
  // A second call must neither log again nor call remove() again.
  if (closed_) return;
  closed_ = true;
  boost::system::error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
  std::string client = session_.client().empty() ? "" : " (" + printable(session_.client()) + ")";
  logLine("dict " + peer_ + client + ": " + std::to_string(session_.commands()) +
          " commands in " + secondsSince(opened_) + ", " + why);
  // The manager gives up its reference here; the self captured by the running handler keeps this
  // object alive until that handler returns.
  manager_->remove(this);
}

}  // namespace quorlex::server

// The event loop of the server: Boost.Asio io_contexts, one for each thread that runs
// them, with the connections dealt out among them in turn. A connection's handlers all
// run on the one thread of its io_context, so they never run at once and never wait for
// another thread to hand them over: a single io_context run by many threads spends more
// time passing each completion between its threads than answering a DICT command.
#ifndef QUORLEX_SERVER_IO_POOL_H_
#define QUORLEX_SERVER_IO_POOL_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace quorlex::server {

class IoPool {
 public:
  // `threads` io_contexts (at least one).
  explicit IoPool(std::size_t threads);
  ~IoPool();

  // Not copyable or movable: sockets and handlers live on its io_contexts.
  IoPool(const IoPool&) = delete;
  IoPool& operator=(const IoPool&) = delete;

  // The first io_context: the listeners' and the signals'.
  boost::asio::io_context& main() { return *contexts_.front(); }
  // The io_context for the next connection, in turn. Safe from any thread.
  boost::asio::io_context& next();

  // Runs every io_context, each on a thread of its own (the calling thread runs the
  // first), until stop().
  void run();
  // Makes run() return: each thread ends once its current handler has. Safe from any
  // thread, also from a handler.
  void stop();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::vector<WorkGuard> idle_;  // keep each run() going while its io_context has no work
  std::atomic<std::size_t> turn_{0};
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_IO_POOL_H_

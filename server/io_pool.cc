/*
 * Deals connections out over several io_contexts and runs each on one thread, the caller's
 * included, until stop() ends them all.
 */
#include "server/io_pool.h"

#include <thread>

namespace quorlex::server {

IoPool::IoPool(std::size_t threads) {
  for (std::size_t i = 0; i < (threads == 0 ? 1 : threads); ++i) {
    // One thread runs each: Asio then wakes no other thread for its handlers.
    contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
    idle_.push_back(boost::asio::make_work_guard(*contexts_.back()));
  }
}

IoPool::~IoPool() = default;

boost::asio::io_context& IoPool::next() {
  // With three contexts the turns go 0, 1, 2, 0. Relaxed order is enough, as the counter guards no
  // other data.
  return *contexts_[turn_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
}

void IoPool::run() {
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < contexts_.size(); ++i) {
    threads.emplace_back([context = contexts_[i].get()] { context->run(); });
  }
  contexts_.front()->run();
  // Returns only after every context has ended.
  for (std::thread& thread : threads) thread.join();
}

void IoPool::stop() {
  for (const auto& context : contexts_) context->stop();
}

}  // namespace quorlex::server

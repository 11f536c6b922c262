/*
 * Ties the server together: the constructor binds a listener for each protocol switched on, and
 * run() starts them and lends threads to the one io_context they share. Signals drive the rest:
 * SIGHUP reloads the catalog, a first SIGINT or SIGTERM starts an orderly stop, and a second ends
 * it at once. Since several threads run the same io_context, connections and listeners rely on
 * strands.
 */
#include "server/server.h"

#include <csignal>
#include <string>
#include <thread>
#include <utility>

#include "server/dict_connection.h"
#include "server/http_connection.h"
#include "server/log.h"
#include "server/sockets.h"

namespace quorlex::server {

namespace asio = boost::asio;
using asio::ip::tcp;

// Everything here reads options_, as the parameter has been moved from; binding happens now, so an
// address in use throws before run().
Server::Server(Catalog* catalog, ServerOptions options)
    : catalog_(catalog), options_(std::move(options)),
      api_(*catalog_, stats_, options_.httpSettings),
      manager_(options_.maxConnections, &stats_), signals_(io_, SIGINT, SIGTERM, SIGHUP),
      grace_(io_) {
  if (options_.dict) {
    auto number = std::make_shared<std::uint64_t>(0);  // for msg-ids; used on one strand
    listeners_.push_back(std::make_unique<Listener>(
        io_, *options_.dict, "dict", &manager_, [this, number](tcp::socket socket) {
          return std::make_shared<DictConnection>(std::move(socket), &manager_, *catalog_,
                                                  &stats_, options_.dictSettings,
                                                  options_.idleTimeout, ++*number);
        }));
  }
  if (options_.http) {
    listeners_.push_back(std::make_unique<Listener>(
        io_, *options_.http, "http", &manager_, [this](tcp::socket socket) {
          return std::make_shared<HttpConnection>(std::move(socket), &manager_, api_,
                                                  options_.httpSettings, &stats_,
                                                  options_.idleTimeout);
        }));
  }
}

Server::~Server() = default;

void Server::run() {
  for (const std::unique_ptr<Listener>& listener : listeners_) {
    logLine(listener->protocol() + " listening on " + endpointName(listener->endpoint()));
    listener->start();
  }
  waitForSignal();
  // hardware_concurrency() may return 0; no extra thread is started then, and the calling thread
  // still serves.
  std::size_t count = options_.threads != 0 ? options_.threads : std::thread::hardware_concurrency();
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread is one of them: a count of 4 starts three.
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back([this] { io_.run(); });
  io_.run();
  for (std::thread& thread : threads) thread.join();
  logLine("stopped");
}

void Server::waitForSignal() {
  signals_.async_wait([this](boost::system::error_code error, int signal) {
    // A cancelled wait ends the chain of waits here.
    if (error) return;
    if (signal == SIGHUP) {
      std::vector<std::string> failures = catalog_->reload();
      for (const std::string& failure : failures) logLine("reload: " + failure);
      logLine("reload: " + std::to_string(catalog_->size() - failures.size()) + " of " +
              std::to_string(catalog_->size()) + " databases reopened");
    } else if (!stopping_) {
      logLine(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
              ": finishing the answers in progress");
      shutDown();
    } else {
      logLine("second signal: stopping now");
      // Makes every run() return without waiting for the handlers still queued.
      io_.stop();
    }
    // One wait delivers one signal, so it is renewed each time. Doing it last means that two
    // signal handlers never overlap, which keeps stopping_ to one thread at a time.
    waitForSignal();
  });
}

void Server::shutDown() {
  stopping_ = true;
  for (const std::unique_ptr<Listener>& listener : listeners_) listener->stop();
  // Bounds the stop: a client that is slow to take its answer cannot hold the server past the
  // grace period.
  grace_.expires_after(options_.gracePeriod);
  grace_.async_wait([this](boost::system::error_code error) {
    if (error) return;
    logLine("grace period over: " + std::to_string(stats_.open.load()) +
            " connections cut short");
    io_.stop();
  });
  // Both this callback and the timer stop io_, so whichever runs first ends run().
  manager_.finishAll([this] { io_.stop(); });
}

}  // namespace quorlex::server

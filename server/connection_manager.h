// The live connections of every listener: it admits each up to the limit, keeps it
// until it ends, and at shutdown tells every one to finish.
#ifndef QUORLEX_SERVER_CONNECTION_MANAGER_H_
#define QUORLEX_SERVER_CONNECTION_MANAGER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "server/stats.h"

namespace quorlex::server {

// What the manager needs of a connection, whatever its protocol.
class Connection {
 public:
  virtual ~Connection() = default;
  // Starts the conversation. Called once, after the manager admitted it.
  virtual void start() = 0;
  // Asks the connection to end: an answer in progress is finished and sent, then the
  // connection closes; one waiting for its client closes at once. May be called from
  // any thread, more than once.
  virtual void finish() = 0;
  // Turns the client away, for a connection the manager did not admit: the protocol's
  // "too busy" answer, sent as far as the socket takes it at once, then closed.
  virtual void refuse() = 0;
};

class ConnectionManager {
 public:
  // Admits at most `limit` connections at once; counts into `stats`, which must outlive
  // the manager.
  ConnectionManager(std::size_t limit, ServerStats* stats);

  // Not copyable: connections refer to it.
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  // Adds and starts `connection`; false (counted as refused) when the limit is reached
  // or finishAll() was called.
  bool admit(const std::shared_ptr<Connection>& connection);
  // Forgets a connection that ended. Called by the connection itself, once.
  void remove(Connection* connection);

  // Tells every connection to finish and admits no more; `onEmpty` is called (on the
  // thread that removes the last connection, or here when there is none) once all have
  // ended.
  void finishAll(std::function<void()> onEmpty);

 private:
  std::size_t limit_;
  ServerStats* stats_;
  std::mutex mutex_;
  std::unordered_map<Connection*, std::shared_ptr<Connection>> connections_;
  bool finishing_ = false;
  std::function<void()> onEmpty_;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_CONNECTION_MANAGER_H_

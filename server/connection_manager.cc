/*
 * Holds a shared_ptr to each admitted connection, keyed by its address, from admit() until
 * remove() takes it out. One mutex guards the map, the finishing flag and the callback. start(),
 * finish() and onEmpty are called with the mutex released, because a connection may come back into
 * remove() from there.
 */
#include "server/connection_manager.h"

#include <utility>
#include <vector>

namespace quorlex::server {

ConnectionManager::ConnectionManager(std::size_t limit, ServerStats* stats)
    : limit_(limit), stats_(stats) {}

bool ConnectionManager::admit(const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finishing_ || connections_.size() >= limit_) {
      ++stats_->refused;
      return false;
    }
    connections_.emplace(connection.get(), connection);
    stats_->open = connections_.size();
    ++stats_->accepted;
  }
  connection->start();
  return true;
}

void ConnectionManager::remove(Connection* connection) {
  std::shared_ptr<Connection> last;  // destroyed after the lock is released
  std::function<void()> onEmpty;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = connections_.find(connection);
    if (found != connections_.end()) {
      last = std::move(found->second);
      connections_.erase(found);
    }
    stats_->open = connections_.size();
    // The exchange empties onEmpty_, so the callback runs once, for the removal that empties the
    // map after finishAll().
    if (finishing_ && connections_.empty()) onEmpty = std::exchange(onEmpty_, nullptr);
  }
  if (onEmpty) onEmpty();
}

void ConnectionManager::finishAll(std::function<void()> onEmpty) {
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
    // These copies keep each connection alive through the loop below, even if it removes itself
    // meanwhile.
    for (const auto& [key, connection] : connections_) open.push_back(connection);
    if (!open.empty()) onEmpty_ = std::move(onEmpty);
  }
  if (open.empty()) {
    onEmpty();
    return;
  }
  for (const std::shared_ptr<Connection>& connection : open) connection->finish();
}

}  // namespace quorlex::server

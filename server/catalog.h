// The databases a server offers: for each a name, a description and the thesaurus it
// answers from. Every protocol answers from one Catalog; a reload swaps each thesaurus
// whole, so an answer in progress keeps the one it started with.
#ifndef QUORLEX_SERVER_CATALOG_H_
#define QUORLEX_SERVER_CATALOG_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service/thesaurus.h"

namespace quorlex::server {

// How to open one database.
struct DatabaseSpec {
  std::string name;         // a DICT word: no space, quote or backslash, not "*" or "!"
  std::string description;  // one line
  ThesaurusOptions options;
};

// One database as it is served now.
struct Database {
  const DatabaseSpec* spec;
  std::shared_ptr<const Thesaurus> thesaurus;
};

class Catalog {
 public:
  // Opens every database, in the order given (the order of SHOW DB, and the one "!"
  // and the default database follow). Throws ThesaurusError for the first that cannot
  // be opened. REQUIRES: at least one spec, names unique.
  explicit Catalog(std::vector<DatabaseSpec> specs);

  // Not copyable or movable: the connections hold pointers into it.
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  std::size_t size() const { return specs_.size(); }
  // Database i as served now. REQUIRES: i < size().
  Database at(std::size_t i) const;
  // The database called `name` (compared exactly), or one with a null thesaurus when
  // there is none.
  Database find(std::string_view name) const;

  // Opens every database again from its files and puts each one that opens in place of
  // the old; one that fails keeps the old. Returns a line for each failure
  // ("en: PATH: REASON (the old one stays)"), none when all were reopened. Safe to call
  // while other threads answer from the catalog; calls to it are serialised.
  std::vector<std::string> reload();

 private:
  std::vector<DatabaseSpec> specs_;
  // Read and written only with std::atomic_load / std::atomic_store.
  std::vector<std::shared_ptr<const Thesaurus>> thesauri_;
  std::mutex reloading_;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_CATALOG_H_

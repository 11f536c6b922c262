// The catalog the servers' pure tests answer from: "small" (tests/data/en_small, UTF-8,
// with word forms) and "pl" (tests/data/pl_latin2, ISO 8859-2, without), opened once
// from the tests' folder.
#ifndef QUORLEX_TESTS_TESTING_FIXTURE_CATALOG_H_
#define QUORLEX_TESTS_TESTING_FIXTURE_CATALOG_H_

#include <vector>

#include "server/catalog.h"

namespace quorlex::testing {

inline const server::Catalog& fixtureCatalog() {
  static const server::Catalog catalog([] {
    std::vector<server::DatabaseConfig> configs(2);
    configs[0].name = "small";
    configs[0].description = "small English";
    configs[0].options = ThesaurusOptions::forPrefix("data/en_small");
    configs[1].name = "pl";
    configs[1].description = "small Polish";
    configs[1].options = ThesaurusOptions::forPrefix("data/pl_latin2");
    configs[1].options.forms = false;
    return configs;
  }());
  return catalog;
}

}  // namespace quorlex::testing

#endif  // QUORLEX_TESTS_TESTING_FIXTURE_CATALOG_H_

#include "fuzz/server_fixture.h"

#include <vector>

namespace quorlex::fuzz {

namespace {

std::vector<server::DatabaseConfig> fixtureConfigs() {
  std::vector<server::DatabaseConfig> configs(2);
  configs[0].name = "en";
  configs[0].options = ThesaurusOptions::forPrefix(QUORLEX_FUZZ_DATA "/en_small");
  configs[1].name = "pl";
  configs[1].options = ThesaurusOptions::forPrefix(QUORLEX_FUZZ_DATA "/pl_latin2");
  for (server::DatabaseConfig& config : configs) config.options.forms = false;
  return configs;
}

}  // namespace

const server::Catalog& fixtureCatalog() {
  static const server::Catalog kCatalog(fixtureConfigs());
  return kCatalog;
}

}  // namespace quorlex::fuzz

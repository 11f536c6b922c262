#include "fuzz/server_fixture.h"

#include <vector>

namespace quorlex::fuzz {

namespace {

std::vector<server::DatabaseSpec> fixtureSpecs() {
  std::vector<server::DatabaseSpec> specs(2);
  specs[0].name = "en";
  specs[0].options = ThesaurusOptions::forPrefix(QUORLEX_FUZZ_DATA "/en_small");
  specs[1].name = "pl";
  specs[1].options = ThesaurusOptions::forPrefix(QUORLEX_FUZZ_DATA "/pl_latin2");
  for (server::DatabaseSpec& spec : specs) spec.options.forms = false;
  return specs;
}

}  // namespace

// The catalog is built on the first call and shared by every later one, so inputs don't pay for it
// again and the reference stays valid until static objects are destroyed at exit.
const server::Catalog& fixtureCatalog() {
  static const server::Catalog kCatalog(fixtureSpecs());
  return kCatalog;
}

}  // namespace quorlex::fuzz

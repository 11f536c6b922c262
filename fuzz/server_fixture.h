// The catalog the server fuzz targets answer from: the fixtures en_small (UTF-8) and
// pl_latin2 (ISO8859-2) of tests/data, without word forms, opened once per process.
#ifndef QUORLEX_FUZZ_SERVER_FIXTURE_H_
#define QUORLEX_FUZZ_SERVER_FIXTURE_H_

#include "server/catalog.h"

namespace quorlex::fuzz {

const server::Catalog& fixtureCatalog();

}  // namespace quorlex::fuzz

#endif  // QUORLEX_FUZZ_SERVER_FIXTURE_H_

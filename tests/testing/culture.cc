/*
 * Looks a culture up by locale name; ADD_FAILURE does not throw or return, so after a miss the
 * caller still gets a value.
 */
#include "tests/testing/culture.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace quorlex {
namespace testing {

Culture mustLoad(const char* name) {
  std::optional<Culture> culture = Culture::named(name);
  if (!culture) {
    ADD_FAILURE() << "locale " << name << " is not installed (Debian: locales-all)";
    return Culture::fromEnvironment();
  }
  return std::move(*culture);
}

}  // namespace testing
}  // namespace quorlex

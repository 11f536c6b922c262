// Cultures the tests need by name.
#ifndef QUORLEX_TESTS_TESTING_CULTURE_H_
#define QUORLEX_TESTS_TESTING_CULTURE_H_

#include "runtime/culture.h"

namespace quorlex {
namespace testing {

// The culture called `name`. Every locale the tests name comes with Debian's locales-all;
// a missing one is a broken test machine, so it fails the test (and the environment's
// culture stands in) rather than skipping it.
Culture mustLoad(const char* name);

}  // namespace testing
}  // namespace quorlex

#endif  // QUORLEX_TESTS_TESTING_CULTURE_H_

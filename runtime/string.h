// The text type of the synonym service's callers: Unicode code points, one per wchar_t
// (UTF-32 with the GNU C library).
#ifndef QUORLEX_RUNTIME_STRING_H_
#define QUORLEX_RUNTIME_STRING_H_

#include <string>

namespace quorlex {

using String = std::wstring;

}  // namespace quorlex

#endif  // QUORLEX_RUNTIME_STRING_H_

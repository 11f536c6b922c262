// Small files read whole (forms files, stop lists, exception lists), with failures as
// ThesaurusError naming the file and the reason.
#ifndef QUORLEX_SERVICE_TEXT_FILE_H_
#define QUORLEX_SERVICE_TEXT_FILE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorlex {

// Throws the ThesaurusError for `path` that the system's `error` (an errno) gives:
// kNotFound, kPermission, or kSystem for any other, with strerror as the reason.
[[noreturn]] void throwFileError(const std::string& path, int error);

// Throws ThesaurusError (kNotFound, kPermission, or kSystem for a folder or a read
// error) unless `path` can be opened and read.
void checkReadable(const std::string& path);

// The whole file; throws as checkReadable does.
std::string readTextFile(const std::string& path);

// Calls `line` with each line of `text`, without its LF or CR LF; a last line without a
// line end counts too.
void forEachLine(std::string_view text, const std::function<void(std::string_view)>& line);

// `text` as a decimal number of at most 19 digits; false, `*value` untouched, when it is
// none (empty, a sign, another character, or longer).
bool parseDecimal(std::string_view text, std::uint64_t* value);

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_TEXT_FILE_H_

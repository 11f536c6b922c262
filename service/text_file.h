// Small files read whole (forms files, stop lists, exception lists), with failures as
// ThesaurusError naming the file and the reason.
#ifndef QUORLEX_SERVICE_TEXT_FILE_H_
#define QUORLEX_SERVICE_TEXT_FILE_H_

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

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_TEXT_FILE_H_

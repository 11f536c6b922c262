/*
 * Opens files in binary mode and turns a failed open or read into a ThesaurusError built from
 * errno. The checking and reading functions share one opener, whose handle closes itself when an
 * error is thrown. The line and decimal parsers work on text already in memory.
 */
#include "service/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "service/thesaurus.h"

namespace quorlex {

void throwFileError(const std::string& path, int error) {
  // ENOTDIR means a parent in the path is no folder, so nothing can exist there.
  ThesaurusError::Kind kind = error == ENOENT || error == ENOTDIR ? ThesaurusError::Kind::kNotFound
                              : error == EACCES || error == EPERM ? ThesaurusError::Kind::kPermission
                                                                  : ThesaurusError::Kind::kSystem;
  throw ThesaurusError(kind, path, std::strerror(error));
}

namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

File openReadable(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throwFileError(path, errno);
  return file;
}

}  // namespace

void checkReadable(const std::string& path) {
  File file = openReadable(path);
  // A folder opens, and fails at the first read (EISDIR).
  std::getc(file.get());
  // An empty file passes: its end sets no error flag.
  if (std::ferror(file.get())) throwFileError(path, errno);
}

std::string readTextFile(const std::string& path) {
  File file = openReadable(path);
  std::string text;
  char buffer[64 * 1024];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  // fread gives 0 at the end and on failure alike; only ferror tells them apart.
  if (std::ferror(file.get())) throwFileError(path, errno);
  return text;
}

void forEachLine(std::string_view text, const std::function<void(std::string_view)>& line) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
    line(current);
    // "a\n" leaves empty text and ends the loop, so no empty last line follows.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool parseDecimal(std::string_view text, std::uint64_t* value) {
  // Nineteen nines are below 2^64, so the sum cannot overflow; leading zeros count as digits.
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *value = result;
  return true;
}

}  // namespace quorlex

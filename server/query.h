// The target of an HTTP request taken apart: its path and its query parameters, with
// percent-encoding undone.
#ifndef QUORLEX_SERVER_QUERY_H_
#define QUORLEX_SERVER_QUERY_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlex::server {

// `in` with each %XX replaced by its byte and, when `plusIsSpace` (as in a query
// string), each '+' by a space. False for a '%' not followed by two hex digits;
// `*out` is then unspecified.
bool percentDecode(std::string_view in, bool plusIsSpace, std::string* out);

class Target {
 public:
  // Parses "/path?name=value&name2=value2". A parameter without '=' has an empty value;
  // empty pieces between '&'s are skipped. False, with `*error` saying what, for bad
  // percent-encoding in the path or a parameter.
  static bool parse(std::string_view target, Target* parsed, std::string* error);

  const std::string& path() const { return path_; }
  // The first value of parameter `name`, or null when it was not given.
  const std::string* get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& parameters() const {
    return parameters_;
  }

 private:
  std::string path_;
  std::vector<std::pair<std::string, std::string>> parameters_;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_QUERY_H_

/*
 * Splits a request target at its '?', '&' and '=' signs and only then decodes the pieces. An
 * encoded separator therefore stays data: "a=1%262" gives one parameter, a, with the value "1&2".
 */
#include "server/query.h"

#include <cstddef>

namespace quorlex::server {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool percentDecode(std::string_view in, bool plusIsSpace, std::string* out) {
  out->clear();
  out->reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // The '%' and two digits must remain: "%4" has two characters left and fails, while "%41"
      // gives 4 * 16 + 1 = 65, an 'A'.
      if (in.size() - i < 3) return false;
      int high = hexValue(in[i + 1]);
      int low = hexValue(in[i + 2]);
      if (high < 0 || low < 0) return false;
      out->push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out->push_back(' ');
    } else {
      out->push_back(c);
    }
  }
  return true;
}

bool Target::parse(std::string_view target, Target* parsed, std::string* error) {
  // Cleared first so that a Target can be parsed into again; after a failure it may hold the part
  // parsed so far.
  parsed->path_.clear();
  parsed->parameters_.clear();
  std::size_t question = target.find('?');
  std::string_view path = target.substr(0, question);
  // A '+' in the path stays a plus; only the query string uses it for a space.
  if (!percentDecode(path, false, &parsed->path_)) {
    *error = "bad percent-encoding in the path";
    return false;
  }
  if (question == std::string_view::npos) return true;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string name;
    std::string value;
    // Only the first '=' separates, so "a=b=c" has the value "b=c".
    bool good = percentDecode(piece.substr(0, equals), true, &name) &&
                (equals == std::string_view::npos ||
                 percentDecode(piece.substr(equals + 1), true, &value));
    if (!good) {
      *error = "bad percent-encoding in the query string";
      return false;
    }
    parsed->parameters_.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

const std::string* Target::get(std::string_view name) const {
  for (const auto& [key, value] : parameters_) {
    // Parameters keep their order, so the first of duplicates wins. The pointer is good until the
    // Target is parsed into again or destroyed.
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace quorlex::server

// The files the HTTP server serves as they are, built into the program: the page's
// (every file of server/page/ when the program was built, each at "/" and its path
// there) and the API's OpenAPI description.
#ifndef QUORLEX_SERVER_EMBEDDED_FILES_H_
#define QUORLEX_SERVER_EMBEDDED_FILES_H_

#include <string_view>
#include <vector>

namespace quorlex::server {

struct EmbeddedFile {
  std::string_view path;         // where it is served: "/index.html", "/api/v1/openapi.json"
  std::string_view contentType;  // from its extension
  std::string_view etag;         // a strong ETag, quotes included, from its bytes
  std::string_view bytes;
};

// Every embedded file, in no particular order. The views are valid for the program's life.
const std::vector<EmbeddedFile>& embeddedFiles();

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_EMBEDDED_FILES_H_

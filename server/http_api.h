// The HTTP side of the server apart from its sockets: a parsed request in, the response
// out. It serves the JSON API under /api/v1/, the health check and the embedded page.
//
//   GET  /api/v1/lookup?word=W[&db=NAME][&exact=1]   the word's entries (404: none)
//   GET  /api/v1/synonym?word=W[&seed=N][&db=NAME]   one random synonym
//   POST /api/v1/rewrite[?seed=N&rate=R...]          a text rewritten (text/plain or JSON)
//   GET  /api/v1/forms?word=W[&db=NAME]              the word's base forms that are entries
//   GET  /api/v1/match?prefix=P[&limit=N][&db=NAME]  entries that start with P
//   GET  /api/v1/databases                           the databases served
//   GET  /api/v1/openapi.json                        the OpenAPI 3 description of all this
//   GET  /healthz                                    {"status": "ok"}
//
// Every error is a JSON object {"error": MESSAGE} with its status: 400 for a bad or
// missing parameter, 404, 405 with Allow, 414, 415, 500; the connection answers 400
// (no HTTP), 413, 431 and 503 itself. openapi.json lists each path's statuses, and a
// test holds it to what the server answers.
#ifndef QUORLEX_SERVER_HTTP_API_H_
#define QUORLEX_SERVER_HTTP_API_H_

#include <cstddef>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/catalog.h"
#include "server/stats.h"

namespace quorlex::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

struct HttpSettings {
  std::size_t maxBody = 1024 * 1024;  // the largest request body, in bytes
  std::size_t maxTarget = 8 * 1024;   // the longest request target, in bytes
  std::string cors;                   // the origin allowed to call the API; empty: none
  bool logQueries = false;            // log each request's target
};

class HttpApi {
 public:
  // `catalog`, `stats` and `settings` must outlive the handler.
  HttpApi(const Catalog& catalog, const ServerStats& stats, const HttpSettings& settings);

  // Not copyable: it refers to the server's parts.
  HttpApi(const HttpApi&) = delete;
  HttpApi& operator=(const HttpApi&) = delete;

  // The response to `request`, with its version and keep-alive set from the request.
  // `peer` names the client in log lines. Safe to call from many threads at once.
  HttpResponse handle(const HttpRequest& request, std::string_view peer) const;

  // An error response for what the connection finds before there is a request to
  // handle (a body or header past its limit, bytes that are no HTTP); it asks to close.
  HttpResponse error(boost::beast::http::status status, std::string_view message) const;

 private:
  HttpResponse route(const HttpRequest& request) const;

  const Catalog& catalog_;
  const ServerStats& stats_;
  const HttpSettings& settings_;
};

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_HTTP_API_H_

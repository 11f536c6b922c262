// The HTTP API on the fixtures: a fuzzed method, path, query string, Content-Type and
// body. Bad input of any kind must get a 4xx answer, never a 500; every JSON answer
// must parse, and Content-Length must be the body's length.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "fuzz/server_fixture.h"
#include "server/http_api.h"
#include "server/stats.h"

namespace {

namespace http = boost::beast::http;

constexpr http::verb kMethods[] = {http::verb::get, http::verb::head, http::verb::post,
                                   http::verb::options, http::verb::put, http::verb::delete_};
constexpr const char* kPaths[] = {"/api/v1/lookup", "/api/v1/synonym", "/api/v1/rewrite",
                                  "/api/v1/forms", "/api/v1/match", "/api/v1/databases",
                                  "/api/v1/openapi.json", "/healthz", "/", "/nothing"};
// The empty entry stands for a request that has no Content-Type header at all, since the field is
// set only for a non-empty type.
constexpr const char* kTypes[] = {"", "text/plain", "application/json",
                                  "text/plain; charset=latin1", "application/json; charset=UTF-8",
                                  "image/png"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > quorlex::fuzz::kMaxInput) return 0;
  FuzzedDataProvider input(data, size);
  quorlex::server::ServerStats stats;
  quorlex::server::HttpSettings settings;
  if (input.ConsumeBool()) settings.cors = "*";
  // Lower than the 4096 bytes a query may have, so inputs can make targets on both sides of the
  // limit.
  settings.maxTarget = 2048;
  quorlex::server::HttpApi api(quorlex::fuzz::fixtureCatalog(), stats, settings);

  quorlex::server::HttpRequest request;
  request.method(input.PickValueInArray(kMethods));
  // Beast writes a version as major times ten plus minor: 11 is HTTP/1.1 and 10 is HTTP/1.0.
  request.version(input.ConsumeBool() ? 11 : 10);
  std::string target = input.PickValueInArray(kPaths);
  std::string query = input.ConsumeRandomLengthString(4096);
  if (!query.empty()) target += "?" + query;
  request.target(target);
  const char* type = input.PickValueInArray(kTypes);
  if (*type != '\0') request.set(http::field::content_type, type);
  // Takes all the bytes that are left, so every other fuzzed choice has to be drawn before it.
  request.body() = input.ConsumeRemainingBytesAsString();
  // Derives the Content-Length header from the method and body, so it must come after both are
  // set.
  request.prepare_payload();

  quorlex::server::HttpResponse response = api.handle(request, "fuzz");
  QUORLEX_FUZZ_CHECK(response.result_int() < 500);
  QUORLEX_FUZZ_CHECK(response.has_content_length());
  // A HEAD answer carries no body, yet its Content-Length may be that of the matching GET, so the
  // comparison below would not hold for it.
  if (request.method() == http::verb::head) {
    QUORLEX_FUZZ_CHECK(response.body().empty());
    return 0;
  }
  QUORLEX_FUZZ_CHECK(response[http::field::content_length] == std::to_string(response.body().size()));
  if (response[http::field::content_type] == "application/json") {
    // With exceptions turned off, a failed parse gives a discarded value instead of throwing; an
    // empty body counts as a failure too.
    QUORLEX_FUZZ_CHECK(!nlohmann::json::parse(response.body(), nullptr, false).is_discarded());
  }
  return 0;
}

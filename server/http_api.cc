/*
 * Answers HTTP requests for thesaurus lookups, synonyms, matches and text rewriting, and serves
 * the embedded page files. handle() calls route(), which checks the target, path and method in
 * that order and then calls one endpoint function. Endpoints read their input through Parameters
 * and report bad input by throwing a Refusal, which handle() turns into a JSON error. handle()
 * then adds what the responses share: version, keep-alive, CORS headers and length. A response
 * built further down is therefore unfinished until it has passed through handle(), or through
 * error(), which completes its own.
 */
#include "server/http_api.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "runtime/charset.h"
#include "runtime/random.h"
#include "server/embedded_files.h"
#include "server/log.h"
#include "server/query.h"
#include "server/strategies.h"
#include "service/entry_json.h"
#include "service/rewrite.h"

namespace quorlex::server {

namespace http = boost::beast::http;
using Json = nlohmann::json;

namespace {

constexpr std::size_t kDefaultMatches = 10;
// A larger `limit` is refused with 400, not cut down to this.
constexpr std::size_t kMaxMatches = 1000;
// What may be cached: answers change only when the thesauri are reloaded.
constexpr const char* kCacheAnswers = "public, max-age=60";
// For errors, live figures and results of a random draw that a repeated request should not get
// back from a cache.
constexpr const char* kNoStore = "no-store";
// Files are checked again each time, which their ETag makes cheap.
constexpr const char* kCacheFiles = "no-cache";
constexpr const char* kJsonType = "application/json";
constexpr const char* kTextType = "text/plain; charset=utf-8";

// A request that cannot be answered as asked: its status and why.
struct Refusal {
  // Refusal does not derive from std::exception, so handle() needs a catch clause of its own for
  // it. One that escaped elsewhere would pass a handler for std::exception.
  http::status status;
  std::string message;
};

// Changes ASCII letters only, whatever the locale, and leaves the bytes of other UTF-8 characters
// alone.
std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// The result is a view into the caller's characters and is valid only as long as they are.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A seed for a request that gave none: two requests in the same instant still differ.
std::uint64_t freshSeed() {
  static std::atomic<std::uint64_t> counter{0};
  auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The factor is odd, so different counter values give different products modulo 2^64, and XOR
  // with an equal `now` keeps them different. The first call has the counter at 0 and returns the
  // clock value itself.
  return now ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
}

// ## Parameters

// A request's parameters, read with the checks every endpoint shares.
class Parameters {
 public:
  explicit Parameters(std::vector<std::pair<std::string, std::string>> values)
      : values_(std::move(values)) {}

  // The first value given for `name`, or null.
  const std::string* find(std::string_view name) const {
    // The order of the list decides between duplicates, which rewrite() relies on. The pointer
    // returned leads into this object and must not outlive it.
    for (const auto& [key, value] : values_) {
      if (key == name) return &value;
    }
    return nullptr;
  }

  // A UTF-8 text; `required` makes it 400 to leave it out or empty.
  std::optional<std::string> text(std::string_view name, bool required) const {
    const std::string* value = find(name);
    // Empty counts as left out, so "db=" means the default database. With `required` set the
    // result always holds a value, which is why callers dereference it without a check.
    if (value == nullptr || value->empty()) {
      if (required) {
        throw Refusal{http::status::bad_request, "missing parameter '" + std::string(name) + "'"};
      }
      return std::nullopt;
    }
    if (!isValidUtf8(*value)) {
      throw Refusal{http::status::bad_request,
                    "parameter '" + std::string(name) + "' is not UTF-8"};
    }
    return *value;
  }

  // A flag left out is `otherwise`.
  bool flag(std::string_view name, bool otherwise = false) const {
    const std::string* value = find(name);
    if (value == nullptr) return otherwise;
    std::string word = lower(*value);
    // Here an empty value means yes, so "exact=" turns the flag on, whereas text() treats an empty
    // value as absent.
    if (word.empty() || word == "1" || word == "true" || word == "yes") return true;
    if (word == "0" || word == "false" || word == "no") return false;
    throw Refusal{http::status::bad_request,
                  "parameter '" + std::string(name) + "' is not 1 or 0, true or false"};
  }

  // The bounds are inclusive, and a missing parameter gives no value so that the caller can supply
  // its own default.
  std::optional<std::uint64_t> count(std::string_view name, std::uint64_t least,
                                     std::uint64_t most) const {
    const std::string* value = find(name);
    if (value == nullptr) return std::nullopt;
    std::uint64_t number = 0;
    const char* end = value->data() + value->size();
    auto [stop, failure] = std::from_chars(value->data(), end, number);
    // from_chars() accepts no leading space or plus sign, and no minus for an unsigned type, and
    // reports overflow as a failure. Comparing `stop` with `end` rejects trailing characters:
    // "10x" parses as 10 but stops before the x.
    if (value->empty() || failure != std::errc() || stop != end || number < least ||
        number > most) {
      throw Refusal{http::status::bad_request,
                    "parameter '" + std::string(name) + "' is not a whole number from " +
                        std::to_string(least) + " to " + std::to_string(most)};
    }
    return number;
  }

  std::optional<double> fraction(std::string_view name) const {
    const std::string* value = find(name);
    if (value == nullptr) return std::nullopt;
    double number = 0;
    const char* end = value->data() + value->size();
    auto [stop, failure] = std::from_chars(value->data(), end, number);
    // The range test is written as a negation so that NaN, which from_chars() can parse and which
    // fails both comparisons, is refused too.
    if (value->empty() || failure != std::errc() || stop != end || !(number >= 0 && number <= 1)) {
      throw Refusal{http::status::bad_request,
                    "parameter '" + std::string(name) + "' is not a number from 0 to 1"};
    }
    return number;
  }

  // Refuses a parameter whose name is none of `known`.
  void onlyThese(std::initializer_list<std::string_view> known) const {
    // Turns a misspelled name into a 400 instead of a silently ignored option: "wrod=run" is
    // reported as unknown, not as a missing "word".
    for (const auto& [key, value] : values_) {
      bool found = false;
      for (std::string_view name : known) found = found || key == name;
      if (!found) {
        throw Refusal{http::status::bad_request, "unknown parameter '" + printable(key) + "'"};
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

// Without `db` the first database of the catalog is used, so the catalog must hold at least one. A
// name that is given but not found is the client's error and gets 400, not 404.
Database chooseDatabase(const Catalog& catalog, const Parameters& parameters) {
  std::optional<std::string> name = parameters.text("db", false);
  if (!name) return catalog.at(0);
  Database database = catalog.find(*name);
  if (database.thesaurus == nullptr) {
    throw Refusal{http::status::bad_request, "no database '" + printable(*name) + "'"};
  }
  return database;
}

// The options `quorlex synonym` and `quorlex rewrite` share, under their names there,
// over `defaults`.
ReplacementOptions replacementOptions(const Parameters& parameters, ReplacementOptions defaults) {
  // Starts from the defaults so that an absent parameter keeps them, while "related=0" can still
  // switch off one that is on.
  ReplacementOptions options = defaults;
  options.related = parameters.flag("related", defaults.related);
  options.generic = parameters.flag("generic", defaults.generic);
  options.single = parameters.flag("single", defaults.single);
  if (std::optional<std::string> name = parameters.text("sense", false)) {
    std::optional<Sense> sense = parseSense(*name);
    if (!sense) throw Refusal{http::status::bad_request, "parameter 'sense' is not 'first' or 'any'"};
    options.sense = *sense;
  }
  return options;
}

RewriteOptions rewriteOptions(const Parameters& parameters) {
  RewriteOptions options;
  // The cast assigns only the ReplacementOptions part of `options`. The same object, copied as its
  // base, supplies the defaults, so the fields RewriteOptions adds are untouched here and are read
  // below.
  static_cast<ReplacementOptions&>(options) = replacementOptions(parameters, options);
  options.rate = parameters.fraction("rate").value_or(options.rate);
  options.names = parameters.flag("names", options.names);
  // The parameter is the opposite of the field, so it is negated going in and coming out. If
  // stopList starts true, the flag defaults to false and an absent "no-stop" leaves true;
  // "no-stop=1" gives false. If it starts false, an absent parameter leaves it false.
  options.stopList = !parameters.flag("no-stop", !options.stopList);
  options.pos = parameters.flag("pos", options.pos);
  if (std::optional<std::string> name = parameters.text("register", false)) {
    std::optional<Register> usage = parseRegister(*name);
    if (!usage) throw Refusal{http::status::bad_request, "parameter 'register' is not 'standard' or 'any'"};
    options.usage = *usage;
  }
  return options;
}

// ## Responses

HttpResponse jsonResponse(http::status status, const Json& body, const char* cache) {
  // 11 stands for HTTP/1.1; handle() replaces it with the version of the request. The length is
  // not set here either.
  HttpResponse response(status, 11);
  response.set(http::field::content_type, kJsonType);
  response.set(http::field::cache_control, cache);
  // Every text in the JSON is UTF-8 by now; the replacement guards the one that is not.
  response.body() = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return response;
}

HttpResponse refusalResponse(const Refusal& refusal) {
  return jsonResponse(refusal.status, {{"error", refusal.message}}, kNoStore);
}

// The media type of a Content-Type, lower-cased, and whether its charset (if any) is UTF-8.
std::pair<std::string, bool> mediaType(std::string_view contentType) {
  std::size_t semicolon = contentType.find(';');
  // Without a semicolon the position is npos, and substr() then takes the whole header. A missing
  // Content-Type yields an empty type, which rewrite() refuses.
  std::string type = lower(trimmed(contentType.substr(0, semicolon)));
  bool utf8 = true;
  // Each round drops what was read, up to and including the semicolon, and takes the next
  // parameter. From 'Text/Plain; Charset="UTF-8"' the type is "text/plain", the parameter becomes
  // 'charset="utf-8"', the quotes come off, and the result is true. Without a charset it stays
  // true; if several are given, the last decides.
  while (semicolon != std::string_view::npos) {
    contentType.remove_prefix(semicolon + 1);
    semicolon = contentType.find(';');
    std::string parameter = lower(trimmed(contentType.substr(0, semicolon)));
    if (parameter.rfind("charset=", 0) == 0) {
      std::string charset = parameter.substr(8);
      if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
        charset = charset.substr(1, charset.size() - 2);
      }
      utf8 = charset == "utf-8" || charset == "utf8";
    }
  }
  return {type, utf8};
}

// ## Endpoints

HttpResponse lookup(const Catalog& catalog, const Parameters& parameters) {
  parameters.onlyThese({"word", "db", "exact"});
  std::string word = *parameters.text("word", true);
  Database database = chooseDatabase(catalog, parameters);
  // The flag is negated: the second argument is true unless the client asks for `exact`.
  std::vector<Entry> entries = database.thesaurus->lookup(word, !parameters.flag("exact"));
  if (entries.empty()) {
    // The 404 keeps the shape of a normal answer, with an `error` member added, so a client can
    // read both alike. The serialized JSON has to be parsed again for that; the success path below
    // sends it as it comes.
    Json body = Json::parse(entriesJson(word, entries));
    body["error"] = "no entry for '" + word + "'";
    return jsonResponse(http::status::not_found, body, kCacheAnswers);
  }
  HttpResponse response(http::status::ok, 11);
  response.set(http::field::content_type, kJsonType);
  response.set(http::field::cache_control, kCacheAnswers);
  response.body() = entriesJson(word, entries);
  return response;
}

HttpResponse synonym(const Catalog& catalog, const Parameters& parameters) {
  parameters.onlyThese({"word", "db", "seed", "related", "generic", "sense", "single"});
  std::string word = *parameters.text("word", true);
  Database database = chooseDatabase(catalog, parameters);
  // The whole 64-bit range is allowed, 0 included, so absence is told by the empty optional and
  // not by a special number.
  std::optional<std::uint64_t> seed = parameters.count("seed", 0, UINT64_MAX);
  ReplacementOptions options = replacementOptions(parameters, ReplacementOptions::forWordAlone());
  Random random(seed ? *seed : freshSeed());
  SynonymDraw draw = randomSynonym(*database.thesaurus, word, &random, options);
  if (draw.outcome == SynonymDraw::Outcome::kAbsent) {
    return jsonResponse(http::status::not_found,
                        {{"word", word}, {"error", "no entry for '" + word + "'"}}, kCacheAnswers);
  }
  // A word with no synonym to offer is its own.
  std::string drawn = draw.outcome == SynonymDraw::Outcome::kSynonym ? draw.synonym : word;
  // A given seed fixes the random sequence, so the answer may be cached. Without one each request
  // should draw anew, and a cached reply would keep returning the same word.
  return jsonResponse(http::status::ok, {{"word", word}, {"synonym", drawn}},
                      seed ? kCacheAnswers : kNoStore);
}

HttpResponse forms(const Catalog& catalog, const Parameters& parameters) {
  parameters.onlyThese({"word", "db"});
  std::string word = *parameters.text("word", true);
  Database database = chooseDatabase(catalog, parameters);
  // A word without base forms is no error here: the status is 200 whatever the list holds.
  return jsonResponse(http::status::ok,
                      {{"word", word}, {"forms", database.thesaurus->baseForms(word)}},
                      kCacheAnswers);
}

// The strategies are DICT's MATCH strategies; prefix, for completions, when none is named.
const StrategyInfo& chooseStrategy(const Parameters& parameters) {
  std::optional<std::string> name = parameters.text("strategy", false);
  // Dereferenced without a check, so the strategy table must keep an entry named "prefix".
  if (!name) return *findStrategy("prefix");
  const StrategyInfo* found = findStrategy(*name);
  if (found != nullptr) return *found;
  std::string names;
  for (const StrategyInfo& info : strategies()) names += (names.empty() ? "" : ", ") + std::string(info.name);
  throw Refusal{http::status::bad_request, "parameter 'strategy' is not one of " + names};
}

HttpResponse matches(const Catalog& catalog, const Parameters& parameters) {
  parameters.onlyThese({"prefix", "strategy", "limit", "db"});
  // Despite its name, `prefix` carries the word or pattern for whichever strategy is chosen, which
  // is why a bad pattern is reported against it below.
  std::string word = *parameters.text("prefix", true);
  const StrategyInfo& strategy = chooseStrategy(parameters);
  Database database = chooseDatabase(catalog, parameters);
  MatchLimits limits;
  // Replaces only the number of matches; the other limits keep the defaults of MatchLimits.
  limits.limit = parameters.count("limit", 1, kMaxMatches).value_or(kDefaultMatches);
  MatchResult result = match(*database.thesaurus, strategy.strategy, word, limits);
  if (!result.error.empty()) {
    throw Refusal{http::status::bad_request, "parameter 'prefix' is refused as a pattern: " + result.error};
  }
  return jsonResponse(http::status::ok,
                      {{"prefix", word}, {"strategy", strategy.name}, {"matches", result.words},
                       {"more", result.cut}},
                      kCacheAnswers);
}

// Takes no parameters, so unknown ones in the query are ignored here and not refused as in the
// other catalog endpoints.
HttpResponse databases(const Catalog& catalog) {
  Json list = Json::array();
  for (std::size_t i = 0; i < catalog.size(); ++i) {
    Database database = catalog.at(i);
    const Thesaurus& thesaurus = *database.thesaurus;
    list.push_back({{"name", database.config->name},
                    {"description", database.config->description},
                    {"entries", thesaurus.size()},
                    {"charset", thesaurus.charset()},
                    {"language", thesaurus.language()},
                    {"forms", thesaurus.formsAvailable()}});
  }
  return jsonResponse(http::status::ok, {{"databases", std::move(list)}}, kNoStore);
}

HttpResponse rewrite(const Catalog& catalog, const HttpRequest& request, const Target& target) {
  auto [type, utf8] = mediaType(request[http::field::content_type]);
  if (!utf8 || (type != "text/plain" && type != "application/json")) {
    throw Refusal{http::status::unsupported_media_type,
                  "the body must be text/plain or application/json, in UTF-8"};
  }
  bool json = type == "application/json";
  // Query parameters come first and JSON members are appended after them. As find() returns the
  // first of a name, "?seed=1" wins over a body with "seed": 2.
  std::vector<std::pair<std::string, std::string>> values = target.parameters();
  std::string text;
  if (json) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object,
    // so it gets the same 400 as an array or a bare number.
    Json body = Json::parse(request.body(), nullptr, false);
    if (!body.is_object()) throw Refusal{http::status::bad_request, "the body is no JSON object"};
    for (auto& [key, value] : body.items()) {
      if (key == "text") {
        if (!value.is_string()) throw Refusal{http::status::bad_request, "'text' is no string"};
        text = value.get<std::string>();
      } else if (value.is_string()) {
        // Members become strings so that Parameters checks them exactly like query values: true
        // turns into "1" for flag(), and 0.5 into "0.5" for fraction(). Null, arrays and nested
        // objects have no such form and are refused.
        values.emplace_back(key, value.get<std::string>());
      } else if (value.is_boolean()) {
        values.emplace_back(key, value.get<bool>() ? "1" : "0");
      } else if (value.is_number()) {
        values.emplace_back(key, value.dump());
      } else {
        throw Refusal{http::status::bad_request,
                      "option '" + printable(key) + "' has no plain value"};
      }
    }
    // Tests for the member, not its content: an empty `text` is accepted.
    if (!body.contains("text")) throw Refusal{http::status::bad_request, "missing 'text'"};
  } else {
    text = request.body();
  }
  if (!isValidUtf8(text)) throw Refusal{http::status::bad_request, "the text is not UTF-8"};
  Parameters parameters(std::move(values));
  // `text` is not among the known names, since it was taken out of the body above. Giving it in
  // the query is therefore refused.
  parameters.onlyThese(
      {"seed", "rate", "related", "generic", "sense", "single", "names", "no-stop", "pos", "register", "db"});
  Database database = chooseDatabase(catalog, parameters);
  std::optional<std::uint64_t> seed = parameters.count("seed", 0, UINT64_MAX);
  Rewriter rewriter(*database.thesaurus, rewriteOptions(parameters),
                    Random(seed ? *seed : freshSeed()));
  std::string rewritten = rewriter.rewrite(text);
  // The answer comes in the format of the request, JSON for JSON and plain text for plain text.
  if (json) return jsonResponse(http::status::ok, {{"text", rewritten}}, kNoStore);
  HttpResponse response(http::status::ok, 11);
  response.set(http::field::content_type, kTextType);
  response.set(http::field::cache_control, kNoStore);
  response.body() = std::move(rewritten);
  return response;
}

// Paths are compared whole against the embedded list, and "/" is the one alias. Null means there
// is no such file.
const EmbeddedFile* findFile(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (const EmbeddedFile& file : embeddedFiles()) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

HttpResponse fileResponse(const EmbeddedFile& file, const HttpRequest& request) {
  // The header has to equal the stored ETag, quotes included, for a 304. Otherwise the whole file
  // is sent.
  bool unchanged = request[http::field::if_none_match] == file.etag;
  HttpResponse response(unchanged ? http::status::not_modified : http::status::ok, 11);
  response.set(http::field::etag, file.etag);
  response.set(http::field::cache_control, kCacheFiles);
  if (!unchanged) {
    response.set(http::field::content_type, file.contentType);
    response.body() = std::string(file.bytes);
  }
  return response;
}

// route() answers 404 for a path that is neither here nor an embedded file, so a new endpoint
// needs an entry here and a branch there. An entry without a branch would reach the final
// fileResponse() with a null file.
constexpr std::string_view kEndpoints[] = {"/api/v1/lookup", "/api/v1/synonym", "/api/v1/rewrite",
                                           "/api/v1/forms",  "/api/v1/match",   "/api/v1/databases",
                                           "/healthz"};

// Decides where CORS applies: "/healthz" and the page files lie outside.
bool isApi(std::string_view path) { return path.rfind("/api/", 0) == 0; }

}  // namespace

HttpApi::HttpApi(const Catalog& catalog, const ServerStats& stats, const HttpSettings& settings)
    : catalog_(catalog), stats_(stats), settings_(settings) {}

HttpResponse HttpApi::handle(const HttpRequest& request, std::string_view peer) const {
  HttpResponse response;
  try {
    response = route(request);
  } catch (const Refusal& refusal) {
    response = refusalResponse(refusal);
  } catch (const std::exception& failure) {
    // The cause goes to the log only; the client is told no more than "internal error".
    logLine("http " + std::string(peer) + ": " + printable(request.target()) +
            ": internal error: " + failure.what());
    response = refusalResponse({http::status::internal_server_error, "internal error"});
  }
  // Runs after the catch clauses, so the logged status is the one sent, refusals included.
  if (settings_.logQueries) {
    logLine("http " + std::string(peer) + ": " + std::string(request.method_string()) + " " +
            printable(request.target()) + " " + std::to_string(response.result_int()));
  }
  response.version(request.version());
  response.keep_alive(request.keep_alive());
  response.set(http::field::server, "quorlex");
  if (!settings_.cors.empty() && isApi(request.target())) {
    response.set(http::field::access_control_allow_origin, settings_.cors);
    response.set(http::field::vary, "Origin");
  }
  // Taken before a HEAD body is cleared; in the other order the length would be 0. route() handles
  // HEAD like GET, so this is the size a GET would have had.
  std::size_t length = response.body().size();
  if (request.method() == http::verb::head) response.body().clear();
  // A HEAD answer says how long the GET answer is.
  response.content_length(length);
  return response;
}

// Needs no request, so it does alone what handle() does for others. It turns keep-alive off, and
// prepare_payload() sets the length from the body.
HttpResponse HttpApi::error(http::status status, std::string_view message) const {
  HttpResponse response = refusalResponse({status, std::string(message)});
  response.keep_alive(false);
  response.set(http::field::server, "quorlex");
  response.prepare_payload();
  return response;
}

HttpResponse HttpApi::route(const HttpRequest& request) const {
  // Checked before parsing, so an overlong target costs no more than this comparison. A target of
  // exactly `maxTarget` bytes still passes.
  if (request.target().size() > settings_.maxTarget) {
    throw Refusal{http::status::uri_too_long, "the request target is longer than " +
                                                  std::to_string(settings_.maxTarget) + " bytes"};
  }
  Target target;
  std::string problem;
  if (!Target::parse(request.target(), &target, &problem)) {
    throw Refusal{http::status::bad_request, problem};
  }
  const std::string& path = target.path();
  const EmbeddedFile* file = findFile(path);
  bool endpoint = false;
  for (std::string_view known : kEndpoints) endpoint = endpoint || path == known;
  // Existence is settled before the method: a POST to an unknown path gets 404, and one to a known
  // read-only path gets 405.
  if (!endpoint && file == nullptr) {
    throw Refusal{http::status::not_found, "nothing at " + printable(path)};
  }
  http::verb method = request.method();
  bool post = path == "/api/v1/rewrite";
  const char* allowed = post ? "POST" : "GET, HEAD";
  // Answers a browser's CORS preflight, and only when an origin is configured; otherwise OPTIONS
  // falls through to the 405 below. handle() adds the allowed origin to this response as to other
  // API responses.
  if (method == http::verb::options && isApi(path) && !settings_.cors.empty()) {
    HttpResponse response(http::status::no_content, 11);
    response.set(http::field::access_control_allow_methods, allowed);
    response.set(http::field::access_control_allow_headers, "Content-Type");
    response.set(http::field::access_control_max_age, "600");
    return response;
  }
  bool read = method == http::verb::get || method == http::verb::head;
  // The rewrite path takes POST alone; the others take GET or HEAD. A refusal is built here and
  // not thrown because it must also carry the Allow header.
  if (post ? method != http::verb::post : !read) {
    HttpResponse response =
        refusalResponse({http::status::method_not_allowed,
                         "method " + printable(request.method_string()) + " is not allowed here"});
    response.set(http::field::allow, allowed);
    return response;
  }
  Parameters parameters(target.parameters());
  // rewrite() gets the target and not `parameters`, because it merges the query with the options
  // of a JSON body before checking them.
  if (post) return rewrite(catalog_, request, target);
  if (path == "/api/v1/lookup") return lookup(catalog_, parameters);
  if (path == "/api/v1/synonym") return synonym(catalog_, parameters);
  if (path == "/api/v1/forms") return forms(catalog_, parameters);
  if (path == "/api/v1/match") return matches(catalog_, parameters);
  if (path == "/api/v1/databases") return databases(catalog_);
  if (path == "/healthz") {
    return jsonResponse(http::status::ok, {{"status", "ok"}, {"connections", stats_.open.load()}},
                        kNoStore);
  }
  // Reached only for a path that is no endpoint, and the 404 test above then guarantees that
  // `file` is not null.
  return fileResponse(*file, request);
}

}  // namespace quorlex::server

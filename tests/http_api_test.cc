// The HTTP API without a socket: requests in, responses out, from a catalog of the
// fixture thesauri (one in UTF-8, one in ISO 8859-2). What only a connection finds (no
// HTTP, a body or head too large, too many connections) it answers with
// HttpApi::error, here as a response and on a running server in server/.
#include "server/http_api.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "service/sense_file.h"
#include "tests/testing/fixture_catalog.h"
#include "tests/testing/temp_dir.h"

namespace quorlex::server {
namespace {

namespace http = boost::beast::http;
using Json = nlohmann::json;

// A request and the answer it gets.
struct Exchange {
  const char* name;
  http::verb method;
  // Percent-encoded as a client sends it: %C5%BC%C3%B3%C5%82w stands for żółw in UTF-8, whatever
  // character set the database's files use.
  std::string target;
  // When empty, makeRequest sends no Content-Type header at all, rather than an empty one.
  std::string contentType;
  std::string body;
  unsigned status;
  // The JSON answer (compared as JSON) or the text/plain one; for a refusal, its error
  // message, or empty when only its status is checked.
  std::string answer;
};

// Builds a request as the connection would hand it over once read, so a test can call the API
// directly. The defaults suit a GET, which has neither a type nor a body here.
HttpRequest makeRequest(http::verb method, const std::string& target,
                        const std::string& contentType = "", const std::string& body = "") {
  // Beast writes the version as a number, 11 for HTTP/1.1. In that version a connection stays open
  // unless a header says otherwise, which KeepsTheConnectionAsTheRequestAsks relies on.
  HttpRequest request(method, target, 11);
  request.set(http::field::host, "test");
  if (!contentType.empty()) request.set(http::field::content_type, contentType);
  request.body() = body;
  // Works out Content-Length from the body, so it must come after the body is set.
  request.prepare_payload();
  return request;
}

// Built anew for each test, so a changed setting, such as the allowed CORS origin, stays within
// its test.
class HttpApiTest : public ::testing::Test {
 protected:
  HttpResponse handle(const HttpRequest& request) const { return api_.handle(request, "test"); }

  ServerStats stats_;
  // Must stay declared above api_, which is constructed from it. The CORS test changes it
  // afterwards and expects the answers to follow, so api_ has to work on this object and not on a
  // copy.
  HttpSettings settings_;
  HttpApi api_{testing::fixtureCatalog(), stats_, settings_};
};

// The answer to a lookup of `word` that finds the fixture's "fox" as `how` says.
std::string foxLookup(const std::string& word, const std::string& how) {
  // The raw strings need the json delimiter because the text itself holds )" after (noun), which
  // would end a plain raw string. The word is put in without escaping, so it must not contain a
  // quote or a backslash.
  return R"json({"word": ")json" + word + R"json(", "entries": [{"found": "fox", "how": ")json" +
         how + R"json(", "meanings": [{"label": "(noun)", "gloss": "(noun) vixen",
         "synonyms": [{"text": "vixen", "kind": "synonym"}],
         "definition": "", "examples": [], "usage": []}]}]})json";
}

// Also fixes what counts as a failure: lookup and synonym answer 404 for a word with no entry,
// still as JSON with the word in it, while forms answers 200 with an empty list.
TEST_F(HttpApiTest, AnswersEachEndpoint) {
  // With prefix c both café and cliche match, so limit=1 returns the first and sets "more" to
  // true. The health row expects 0 connections because these requests reach the API without one.
  static const Exchange kCases[] = {
      {"lookup", http::verb::get, "/api/v1/lookup?word=fox&db=small", "", "", 200,
       foxLookup("fox", "exact")},
      {"lookup, the first database by default", http::verb::get, "/api/v1/lookup?word=Fox", "",
       "", 200, foxLookup("Fox", "lower-case")},
      {"lookup in ISO 8859-2", http::verb::get, "/api/v1/lookup?word=%C5%BC%C3%B3%C5%82w&db=pl",
       "", "", 200,
       R"json({"word": "żółw", "entries": [{"found": "żółw", "how": "exact", "meanings": [
           {"label": "(rzecz.)", "gloss": "(rzecz.) gad (generic term)",
            "synonyms": [{"text": "gad", "kind": "generic term"}],
            "definition": "", "examples": [], "usage": []}]}]})json"},
      {"lookup, nothing found", http::verb::get, "/api/v1/lookup?word=qqqq", "", "", 404,
       R"json({"word": "qqqq", "entries": [], "error": "no entry for 'qqqq'"})json"},
      {"synonym", http::verb::get, "/api/v1/synonym?word=fox&seed=1", "", "", 200,
       R"json({"word": "fox", "synonym": "vixen"})json"},
      {"synonym, nothing found", http::verb::get, "/api/v1/synonym?word=qqqq", "", "", 404,
       R"json({"word": "qqqq", "error": "no entry for 'qqqq'"})json"},
      {"forms", http::verb::get, "/api/v1/forms?word=fox", "", "", 200,
       R"json({"word": "fox", "forms": ["fox"]})json"},
      {"forms, none", http::verb::get, "/api/v1/forms?word=qqqq", "", "", 200,
       R"json({"word": "qqqq", "forms": []})json"},
      {"match", http::verb::get, "/api/v1/match?prefix=c", "", "", 200,
       R"json({"prefix": "c", "strategy": "prefix", "matches": ["café", "cliche"], "more": false})json"},
      {"match, cut short", http::verb::get, "/api/v1/match?prefix=c&limit=1", "", "", 200,
       R"json({"prefix": "c", "strategy": "prefix", "matches": ["café"], "more": true})json"},
      // What a page offers for a word not found: the entries one edit away.
      {"match, one edit away", http::verb::get, "/api/v1/match?prefix=naive&strategy=lev", "", "", 200,
       R"json({"prefix": "naive", "strategy": "lev", "matches": ["naïve"], "more": false})json"},
      {"match, base forms", http::verb::get, "/api/v1/match?prefix=dogs&strategy=lemma", "", "", 200,
       R"json({"prefix": "dogs", "strategy": "lemma", "matches": ["dog"], "more": false})json"},
      {"match, a pattern", http::verb::get, "/api/v1/match?prefix=%5Eq.*k%24&strategy=re", "", "", 200,
       R"json({"prefix": "^q.*k$", "strategy": "re", "matches": ["quick"], "more": false})json"},
      {"databases", http::verb::get, "/api/v1/databases", "", "", 200,
       R"json({"databases": [
           {"name": "small", "description": "small English", "entries": 12, "charset": "UTF-8",
            "language": "en", "forms": true},
           {"name": "pl", "description": "small Polish", "entries": 2, "charset": "ISO8859-2",
            "language": "pl", "forms": false}]})json"},
      {"health", http::verb::get, "/healthz", "", "", 200,
       R"json({"status": "ok", "connections": 0})json"},
      {"rewrite text/plain", http::verb::post, "/api/v1/rewrite?seed=1", "text/plain",
       "A fox.\n", 200, "A vixen.\n"},
      {"rewrite JSON", http::verb::post, "/api/v1/rewrite", "application/json",
       R"json({"text": "A fox.", "seed": 1, "db": "small"})json", 200,
       R"json({"text": "A vixen."})json"},
      {"rewrite, rate 0", http::verb::post, "/api/v1/rewrite?rate=0", "text/plain; charset=utf-8",
       "A fox.", 200, "A fox."},
  };
  for (const Exchange& c : kCases) {
    SCOPED_TRACE(c.name);
    HttpResponse response = handle(makeRequest(c.method, c.target, c.contentType, c.body));
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(response[http::field::server], "quorlex");
    // The branch follows the type the response declares, so JSON sent under a wrong type fails in
    // the other branch. Parsed values are compared because spacing and the order of keys carry no
    // meaning; plain text must match byte for byte.
    if (response[http::field::content_type] == "application/json") {
      EXPECT_EQ(Json::parse(response.body()), Json::parse(c.answer));
    } else {
      EXPECT_EQ(response[http::field::content_type], "text/plain; charset=utf-8");
      EXPECT_EQ(response.body(), c.answer);
    }
  }
}

TEST_F(HttpApiTest, RefusesWithAStatusAndAReason) {
  // 20 bytes of path and query name plus 9,000 letters make 9,020, past the limit of 8,192.
  const std::string longTarget = "/api/v1/lookup?word=" + std::string(9000, 'a');
  // A parameter the endpoint does not know is refused, not ignored, so a misspelt name cannot pass
  // unnoticed. Some rows need decoding to be seen: caf%E9 ends in a lone byte E9, which is not
  // UTF-8, and %28a%29%5C1 is the pattern (a)\1, a back-reference. A body of the wrong type or
  // character set gets 415; one of the right type with bad content gets 400.
  const Exchange kCases[] = {
      {"no word", http::verb::get, "/api/v1/lookup", "", "", 400, "missing parameter 'word'"},
      {"an empty word", http::verb::get, "/api/v1/lookup?word=", "", "", 400,
       "missing parameter 'word'"},
      {"an unknown database", http::verb::get, "/api/v1/lookup?word=fox&db=nosuch", "", "", 400,
       "no database 'nosuch'"},
      {"an unknown parameter", http::verb::get, "/api/v1/lookup?word=fox&colour=red", "", "",
       400, "unknown parameter 'colour'"},
      {"a bad flag", http::verb::get, "/api/v1/lookup?word=fox&exact=maybe", "", "", 400,
       "parameter 'exact' is not 1 or 0, true or false"},
      {"a word not UTF-8", http::verb::get, "/api/v1/lookup?word=caf%E9", "", "", 400,
       "parameter 'word' is not UTF-8"},
      {"bad percent-encoding", http::verb::get, "/api/v1/lookup?word=%zz", "", "", 400, ""},
      {"a bad seed", http::verb::get, "/api/v1/synonym?word=fox&seed=-1", "", "", 400,
       "parameter 'seed' is not a whole number from 0 to 18446744073709551615"},
      {"a bad sense", http::verb::get, "/api/v1/synonym?word=fox&sense=all", "", "", 400, ""},
      {"limit 0", http::verb::get, "/api/v1/match?prefix=a&limit=0", "", "", 400,
       "parameter 'limit' is not a whole number from 1 to 1000"},
      {"no word to match", http::verb::get, "/api/v1/match", "", "", 400, "missing parameter 'prefix'"},
      {"an unknown strategy", http::verb::get, "/api/v1/match?prefix=a&strategy=soundex", "", "", 400,
       "parameter 'strategy' is not one of exact, prefix, lemma, lev, re"},
      {"a pattern refused", http::verb::get, "/api/v1/match?prefix=%28a%29%5C1&strategy=re", "", "", 400,
       "parameter 'prefix' is refused as a pattern: back-references are not allowed"},
      {"a rate past 1", http::verb::post, "/api/v1/rewrite?rate=2", "text/plain", "a", 400,
       "parameter 'rate' is not a number from 0 to 1"},
      {"a body that is no JSON", http::verb::post, "/api/v1/rewrite", "application/json", "{x",
       400, "the body is no JSON object"},
      {"JSON without text", http::verb::post, "/api/v1/rewrite", "application/json",
       R"json({"seed": 1})json", 400, "missing 'text'"},
      {"a text not UTF-8", http::verb::post, "/api/v1/rewrite", "text/plain", "caf\xE9", 400,
       "the text is not UTF-8"},
      {"an image", http::verb::post, "/api/v1/rewrite", "image/png", "x", 415,
       "the body must be text/plain or application/json, in UTF-8"},
      {"Latin-1 text", http::verb::post, "/api/v1/rewrite", "text/plain; charset=iso-8859-1",
       "x", 415, ""},
      {"nothing there", http::verb::get, "/nothing/here", "", "", 404, "nothing at /nothing/here"},
      {"a target too long", http::verb::get, longTarget, "", "", 414,
       "the request target is longer than 8192 bytes"},
  };
  for (const Exchange& c : kCases) {
    SCOPED_TRACE(c.name);
    HttpResponse response = handle(makeRequest(c.method, c.target, c.contentType, c.body));
    EXPECT_EQ(response.result_int(), c.status);
    // A refusal is JSON even where the request sent plain text and a success would answer in it.
    EXPECT_EQ(response[http::field::content_type], "application/json");
    // Keeps caches from storing a refusal, so a 404 cannot be served again after the cause is
    // gone.
    EXPECT_EQ(response[http::field::cache_control], "no-store");
    Json body = Json::parse(response.body());
    // Indexing an object by a missing key inserts null, so a body without "error" fails this check
    // instead of throwing. It ends the test before the message is compared.
    ASSERT_TRUE(body["error"].is_string()) << response.body();
    if (!c.answer.empty()) {
      EXPECT_EQ(body["error"], c.answer);
    }
  }
}

// Completions put the words most used first, by each entry's total in the senses file;
// equal totals, and a thesaurus without one, keep the index's order.
TEST(HttpApiMatch, CompletesTheMostUsedWordsFirst) {
  // Declared first and so destroyed last, after the catalog that was opened on its files.
  testing::TempDir dir;
  testing::ThesaurusFiles files = testing::writeThesaurus(
      dir, "th_en_test", "UTF-8",
      {{"hapax legomenon", {"(noun)|hapax"}}, {"haphazard", {"(adj)|random"}}, {"happen", {"(verb)|occur"}},
       {"happy", {"(adj)|glad"}}, {"harbour", {"(noun)|port"}}});
  SenseFileWriter senses;
  // Chosen so that index order and order by use disagree. "hapax legomenon" comes first in the
  // index but has total 0, "happen" and "happy" tie at 120, and "harbour" has the highest total
  // but does not start with "hap", so it must not appear among those completions.
  const std::pair<const char*, std::uint64_t> kTotals[] = {
      {"hapax legomenon", 0}, {"haphazard", 3}, {"happen", 120}, {"happy", 120}, {"harbour", 500}};
  for (const auto& [word, total] : kTotals) senses.add({word, total, {{0, "", {}, {}}}});
  // A second thesaurus with the same index and data but no senses file beside it, so a difference
  // in order between the two can come from that file alone.
  std::string bare = dir.file("bare");
  dir.write("bare.idx", testing::readFile(files.idx));
  dir.write("bare.dat", testing::readFile(files.dat));
  // The senses text is made with the byte size of the data file it belongs to, so it can be
  // written only after writeThesaurus has made that file. It shares the prefix th_en_test with the
  // index and data.
  dir.write("th_en_test.senses", senses.text(testing::readFile(files.dat).size()));

  std::vector<DatabaseConfig> configs(2);
  // The first database answers when a request names none, so the rows without db= use the one with
  // totals.
  configs[0].name = "counted";
  configs[0].options = ThesaurusOptions::forPrefix(dir.file("th_en_test"));
  configs[1].name = "bare";
  configs[1].options = ThesaurusOptions::forPrefix(bare);
  // The list is moved from here, so `configs` must not be read after this line.
  Catalog catalog(std::move(configs));
  ServerStats stats;
  HttpSettings settings;
  // A separate API over its own catalog, which is why this test does not use HttpApiTest. The
  // catalog, stats and settings are declared before it and so outlive it.
  HttpApi api(catalog, stats, settings);

  // The row with limit=2 shows that sorting comes before cutting. Four words match; cut in index
  // order they would leave "hapax legomenon" and "haphazard", but the answer must be "happen" and
  // "happy", with `more` true for the two left out. The pattern row lists "harbour" last in spite
  // of its total of 500, since totals count for prefix completion alone.
  struct Case {
    const char* name;
    const char* target;
    std::vector<std::string> matches;
    bool more;
  } static const kCases[] = {
      {"by total, a tie in index order", "/api/v1/match?prefix=hap",
       {"happen", "happy", "haphazard", "hapax legomenon"}, false},
      {"the commonest kept when cut", "/api/v1/match?prefix=hap&limit=2", {"happen", "happy"}, true},
      {"a longer prefix", "/api/v1/match?prefix=happ", {"happen", "happy"}, false},
      {"no senses file: index order", "/api/v1/match?prefix=hap&db=bare",
       {"hapax legomenon", "haphazard", "happen", "happy"}, false},
      {"other strategies: index order", "/api/v1/match?prefix=ha.*&strategy=re",
       {"hapax legomenon", "haphazard", "happen", "happy", "harbour"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HttpResponse response = api.handle(makeRequest(http::verb::get, c.target), "test");
    // A refusal has no "matches", so the test stops here and shows the body, which gives the
    // reason.
    ASSERT_EQ(response.result(), http::status::ok) << response.body();
    Json body = Json::parse(response.body());
    // JSON arrays compare in order, so this checks the ranking as well as the set of words.
    EXPECT_EQ(body["matches"], Json(c.matches));
    EXPECT_EQ(body["more"], c.more);
  }
}

// The requests carry no body and no content type, yet PUT on rewrite gets 405 and not a complaint
// about its body: the method is what is refused.
TEST_F(HttpApiTest, AnswersOnlyItsMethods) {
  struct Case {
    http::verb method;
    const char* target;
    // The exact Allow header, which tells the client what the path does accept. Paths that answer
    // GET list HEAD too.
    const char* allow;
  } static const kCases[] = {
      {http::verb::post, "/api/v1/lookup?word=fox", "GET, HEAD"},
      {http::verb::delete_, "/healthz", "GET, HEAD"},
      {http::verb::options, "/api/v1/match?prefix=a", "GET, HEAD"},  // no preflight without --cors
      {http::verb::get, "/api/v1/rewrite", "POST"},
      {http::verb::put, "/api/v1/rewrite", "POST"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    HttpResponse response = handle(makeRequest(c.method, c.target));
    EXPECT_EQ(response.result(), http::status::method_not_allowed);
    EXPECT_EQ(response[http::field::allow], c.allow);
  }
}

// HEAD must give the length GET would send while sending no body, so the length cannot be taken
// from the response's own empty body, which would give 0. A lookup suits the comparison because
// its answer does not vary between the two requests.
TEST_F(HttpApiTest, HeadSaysHowLongTheAnswerIs) {
  HttpResponse get = handle(makeRequest(http::verb::get, "/api/v1/lookup?word=fox"));
  HttpResponse head = handle(makeRequest(http::verb::head, "/api/v1/lookup?word=fox"));
  EXPECT_EQ(head.result(), http::status::ok);
  EXPECT_EQ(head.body(), "");
  EXPECT_EQ(head[http::field::content_length], std::to_string(get.body().size()));
}

TEST_F(HttpApiTest, FilesCarryAnETag) {
  HttpResponse first = handle(makeRequest(http::verb::get, "/api/v1/openapi.json"));
  ASSERT_EQ(first.result(), http::status::ok);
  EXPECT_EQ(first[http::field::content_type], "application/json");
  EXPECT_TRUE(Json::parse(first.body()).contains("paths"));
  HttpRequest again = makeRequest(http::verb::get, "/api/v1/openapi.json");
  // Sends the tag back as a client does when it already holds a copy.
  again.set(http::field::if_none_match, first[http::field::etag]);
  HttpResponse unchanged = handle(again);
  // A matching tag gets 304 without the document. The tag is repeated, so the client can go on
  // using it for its copy.
  EXPECT_EQ(unchanged.result(), http::status::not_modified);
  EXPECT_EQ(unchanged.body(), "");
  EXPECT_EQ(unchanged[http::field::etag], first[http::field::etag]);
}

// The header follows from whether the same request gives the same answer. A lookup, or a synonym
// with a seed, is repeatable and may be kept for 60 seconds; a synonym without a seed is drawn
// afresh, so a stored one would repeat the same word. For openapi.json, no-cache still lets a
// client keep a copy but makes it ask first, which its ETag makes cheap.
TEST_F(HttpApiTest, CachesWhatOnlyAReloadChanges) {
  struct Case {
    const char* target;
    const char* cache;
  } static const kCases[] = {
      {"/api/v1/lookup?word=fox", "public, max-age=60"},
      {"/api/v1/synonym?word=fox&seed=3", "public, max-age=60"},
      {"/api/v1/synonym?word=fox", "no-store"},
      {"/api/v1/databases", "no-store"},
      {"/api/v1/openapi.json", "no-cache"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(handle(makeRequest(http::verb::get, c.target))[http::field::cache_control], c.cache);
  }
}

TEST_F(HttpApiTest, KeepsTheConnectionAsTheRequestAsks) {
  // The health request is used twice, so the two answers differ by nothing but what the request
  // says about the connection.
  HttpRequest closing = makeRequest(http::verb::get, "/healthz");
  // On an HTTP/1.1 request this adds "Connection: close"; the second request leaves the header out
  // and so asks to stay open.
  closing.keep_alive(false);
  EXPECT_FALSE(handle(closing).keep_alive());
  EXPECT_TRUE(handle(makeRequest(http::verb::get, "/healthz")).keep_alive());
}

TEST_F(HttpApiTest, CorsOnlyWhenAllowedAndOnlyForTheApi) {
  // Changed after api_ was built. With the setting at its default, the same kind of OPTIONS
  // request gets 405, as AnswersOnlyItsMethods checks.
  settings_.cors = "https://example.org";
  HttpResponse preflight = handle(makeRequest(http::verb::options, "/api/v1/rewrite"));
  EXPECT_EQ(preflight.result(), http::status::no_content);
  // The preflight names the methods of the path it asks about, so for rewrite that is POST alone.
  EXPECT_EQ(preflight[http::field::access_control_allow_methods], "POST");
  EXPECT_EQ(preflight[http::field::access_control_allow_origin], "https://example.org");
  HttpResponse lookup = handle(makeRequest(http::verb::get, "/api/v1/lookup?word=fox"));
  // The origin has to be on the real answer as well as on the preflight, or a browser would
  // withhold the answer from the page.
  EXPECT_EQ(lookup[http::field::access_control_allow_origin], "https://example.org");
  HttpResponse health = handle(makeRequest(http::verb::options, "/healthz"));
  // The setting covers paths under /api/; /healthz goes on refusing OPTIONS as if no origin were
  // allowed.
  EXPECT_EQ(health.result(), http::status::method_not_allowed);
  // Beast gives an empty string for a header that is not there, so this means the header is
  // absent.
  EXPECT_EQ(health[http::field::access_control_allow_origin], "");
}

// These responses are made without a request, for cases where none could be read in full. They
// must close the connection: after a body over the limit, for example, the unread rest would
// otherwise be taken for the next request.
TEST_F(HttpApiTest, ConnectionErrorsAreJsonAndClose) {
  struct Case {
    http::status status;
    const char* message;
  } static const kCases[] = {
      {http::status::bad_request, "no HTTP request: bad method"},
      {http::status::payload_too_large, "the body is longer than 4096 bytes"},
      {http::status::request_header_fields_too_large,
       "the request head is longer than 16384 bytes"},
      {http::status::service_unavailable, "too many connections"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    HttpResponse response = api_.error(c.status, c.message);
    EXPECT_EQ(response.result(), c.status);
    EXPECT_FALSE(response.keep_alive());
    // The nested braces make an object with one key and its value, so a second field in the body
    // would fail the comparison.
    EXPECT_EQ(Json::parse(response.body()), Json({{"error", c.message}}));
    // The length has to be set already, in bytes of the JSON body, as there is no request here
    // from which a later step could complete the response.
    EXPECT_EQ(response[http::field::content_length], std::to_string(response.body().size()));
  }
}

}  // namespace
}  // namespace quorlex::server

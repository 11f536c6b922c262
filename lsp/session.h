// The protocol's side of the language server: JSON-RPC messages in, messages out, with
// no input or output of its own, so that it runs the same over stdio, in tests and under
// the fuzzer. Each request becomes a call on the synonym service (service/) and the
// answer JSON; the session knows nothing of framing (see transport.h).
//
//   quorlex::lsp::Session session({{"en", &thesaurus}});
//   for (const std::string& out : session.handle(R"({"jsonrpc":"2.0","id":1,...})"))
//     send(out);
#ifndef QUORLEX_LSP_SESSION_H_
#define QUORLEX_LSP_SESSION_H_

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/fences.h"
#include "lsp/positions.h"
#include "lsp/words.h"
#include "service/replacements.h"
#include "service/tagger.h"
#include "service/thesaurus.h"

namespace quorlex::lsp {

// A thesaurus the client may choose by name.
struct NamedThesaurus {
  std::string name;
  const Thesaurus* thesaurus;  // must outlive the session
};

// The protocol's error codes this server answers with.
enum class ErrorCode {
  kParseError = -32700,           // no JSON, or a frame that could not be read
  kInvalidRequest = -32600,       // JSON, but no request or notification
  kMethodNotFound = -32601,       // a request the server does not know
  kInvalidParams = -32602,        // parameters missing, of the wrong type or out of range
  kServerNotInitialized = -32002, // a request before initialize
  kRequestCancelled = -32800,     // cancelled by $/cancelRequest before it was answered
};

class Session {
 public:
  // The first thesaurus is the default. Throws ThesaurusError when a stop list cannot be
  // read. REQUIRES: at least one thesaurus.
  explicit Session(std::vector<NamedThesaurus> thesauri);
  ~Session();

  // Not copyable: it holds the open documents.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Answers one message (the JSON text of a frame): what to send back, in order (the
  // response, if it is a request, and any notification it causes).
  std::vector<std::string> handle(std::string_view message);

  // Answers messages that arrived together: a request cancelled by a $/cancelRequest
  // among them is answered with kRequestCancelled instead.
  std::vector<std::string> handleBatch(const std::vector<std::string>& messages);

  // The error response for a frame the transport could not read.
  std::string frameError(std::string_view why) const;

  // True once the client has sent exit; the server should then stop.
  bool exited() const { return exited_; }
  // The exit status: 0 when shutdown came before the end (exit, or the end of input).
  int exitCode() const { return shutdown_ ? 0 : 1; }

  // The heap the open documents hold.
  std::size_t documentMemory() const;

 private:
  struct OpenDocument {
    Document document;
    Syntax syntax;
    Fences fences;  // kept for Markdown alone
  };
  struct Choice {
    NamedThesaurus named;
    std::unique_ptr<ReplacementFinder> finder;
  };
  using Json = nlohmann::json;

  // Answers a request; a thrown ParamError becomes kInvalidParams.
  Json request(const std::string& method, const Json& params, std::vector<std::string>* out);
  // Acts on a notification.
  void notification(const std::string& method, const Json& params, std::vector<std::string>* out);

  Json initialize(const Json& params, std::vector<std::string>* out);
  void didOpen(const Json& params);
  void didChange(const Json& params);
  Json hover(const Json& params);
  Json codeAction(const Json& params);
  Json completion(const Json& params);
  Json executeCommand(const Json& params);
  void chooseThesaurus(const Json& name, std::vector<std::string>* out);

  OpenDocument& document(const Json& textDocument);
  std::size_t offset(const OpenDocument& open, const Json& position) const;
  Json range(const Document& document, std::size_t begin, std::size_t end) const;
  // The word at `offset` in bytes [begin, end) of the document; false when none.
  bool wordAt(const OpenDocument& open, std::size_t offset, std::size_t* begin,
              std::size_t* end) const;
  // True when line `line` holds no prose: it is in a fenced code block.
  bool isCode(const OpenDocument& open, std::size_t line) const;
  // The part of speech of the word at bytes [begin, end) where it stands in its
  // sentence, when the tagger is sure of it; nullopt when the tagger is not ready or
  // unsure, or the thesaurus is not English.
  std::optional<WordClass> taggedClass(const Document& document, std::size_t begin,
                                       std::size_t end) const;
  IsEntry isEntry() const;

  std::string logMessage(int type, const std::string& text) const;

  std::vector<Choice> choices_;
  std::size_t current_ = 0;
  std::map<std::string, OpenDocument, std::less<>> documents_;
  Encoding encoding_ = Encoding::kUtf16;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
};

}  // namespace quorlex::lsp

#endif  // QUORLEX_LSP_SESSION_H_

/*
 * Answers Language Server Protocol messages about open documents: hovers, quick fixes, completions
 * and a lookup command. handleBatch parses and checks the messages and passes them to request or
 * notification; a request handler returns its JSON result or throws, and the thrown error becomes
 * the reply. didOpen and didChange keep the text and its fence markers in step, while the other
 * document handlers turn a position into a byte offset, find the word there and ask the current
 * thesaurus or its finder. initialize must come first, as it settles the position encoding that
 * the conversions use.
 */
#include "lsp/session.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/wordvane.h"
#include "lsp/hover.h"
#include "service/entry_json.h"
#include "service/thesaurus_impl.h"
#include "service/word_forms.h"

namespace quorlex::lsp {

namespace {

using Json = nlohmann::json;

constexpr const char* kLookupCommand = "quorlex.lookup";
// Quick fixes: a handful from each meaning, a dozen in all; completion offers more.
constexpr std::size_t kActionsPerMeaning = 4;
constexpr std::size_t kActionsLimit = 12;
constexpr std::size_t kCompletionsPerMeaning = 10;
constexpr std::size_t kCompletionsLimit = 50;
// The text tagged for a code action: the word's sentence, looked for this many lines and
// bytes either side of the word.
constexpr std::size_t kTagLines = 3;
constexpr std::size_t kTagBytes = 400;
// window/logMessage and window/showMessage types.
constexpr int kMessageError = 1;
constexpr int kMessageWarning = 2;

// A request's parameters that are missing, of the wrong type or out of range.
struct ParamError {
  std::string message;
};
// A request refused for another reason.
struct RequestError {
  ErrorCode code;
  std::string message;
};

// Returns a reference into `object`, good only while that JSON lives. The ParamError it throws
// becomes an error reply for a request and a log message for a notification.
const Json& member(const Json& object, const char* name) {
  if (!object.is_object()) throw ParamError{std::string("an object with '") + name + "' is needed"};
  auto found = object.find(name);
  if (found == object.end()) throw ParamError{std::string("'") + name + "' is missing"};
  return *found;
}

const std::string& stringMember(const Json& object, const char* name) {
  const Json& value = member(object, name);
  if (!value.is_string()) throw ParamError{std::string("'") + name + "' must be a string"};
  return value.get_ref<const std::string&>();
}

// -1 parses as a signed number and 1.0 as a floating one, so both are refused here and no negative
// value can wrap into a huge size_t.
std::size_t countMember(const Json& object, const char* name) {
  const Json& value = member(object, name);
  if (!value.is_number_unsigned()) {
    throw ParamError{std::string("'") + name + "' must be a whole number from 0"};
  }
  return value.get<std::size_t>();
}

Position positionFrom(const Json& position) {
  return {countMember(position, "line"), countMember(position, "character")};
}

// Invalid UTF-8 in a string comes out as U+FFFD; with the library's default handler, dump would
// throw instead and the reply would be lost.
std::string dump(const Json& message) {
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string response(const Json& id, Json result) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

std::string errorResponse(const Json& id, ErrorCode code, std::string_view message) {
  return dump({{"jsonrpc", "2.0"},
               {"id", id},
               {"error", {{"code", static_cast<int>(code)}, {"message", std::string(message)}}}});
}

std::string notificationMessage(const char* method, Json params) {
  return dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// Line ends count too, so a selection that takes in the line break after a word still holds just
// that word.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// `thesauri` must hold at least one: the handlers read choices_[current_] without a check.
Session::Session(std::vector<NamedThesaurus> thesauri) {
  ReplacementOptions options;
  // An editor shows the choice: every meaning, and the similar and related terms after
  // the synonyms proper (in WordNet an adjective often has little else).
  options.related = true;
  options.sense = Sense::kAny;
  for (NamedThesaurus& named : thesauri) {
    // The finder is made before `named` is moved into choices_; the other way round,
    // `named.thesaurus` would be read after the move.
    auto finder = std::make_unique<ReplacementFinder>(*named.thesaurus, options);
    choices_.push_back({std::move(named), std::move(finder)});
  }
}

Session::~Session() = default;

// Counts the strings and the two indexes by capacity, not the map's own nodes.
std::size_t Session::documentMemory() const {
  std::size_t bytes = 0;
  for (const auto& [uri, open] : documents_) {
    bytes += uri.capacity() + open.document.memoryUse() + open.fences.memoryUse();
  }
  return bytes;
}

std::string Session::frameError(std::string_view why) const {
  return errorResponse(nullptr, ErrorCode::kParseError, why);
}

std::string Session::logMessage(int type, const std::string& text) const {
  return notificationMessage("window/logMessage", {{"type", type}, {"message", "quorlex: " + text}});
}

std::vector<std::string> Session::handle(std::string_view message) {
  return handleBatch({std::string(message)});
}

// Works in two passes: the first parses everything and gathers the cancelled ids, the second
// answers in order. A cancel can thus stop a request that stands before it: a hover with id 7
// followed by a cancel of 7 gets the cancelled error and never runs. The ids are gathered per
// call, so a cancel reaches only requests of its own batch.
std::vector<std::string> Session::handleBatch(const std::vector<std::string>& messages) {
  std::vector<Json> parsed;
  parsed.reserve(messages.size());
  std::vector<Json> cancelled;
  for (const std::string& text : messages) {
    // Parsing without exceptions turns bad text into a discarded value, which the second pass
    // answers with a parse error while the other messages go on.
    parsed.push_back(Json::parse(text, nullptr, false));
    const Json& message = parsed.back();
    if (message.is_object() && message.value("method", Json()) == "$/cancelRequest" &&
        message.contains("params") && message["params"].is_object() &&
        message["params"].contains("id")) {
      cancelled.push_back(message["params"]["id"]);
    }
  }
  std::vector<std::string> out;
  for (const Json& message : parsed) {
    // Nothing after exit is read.
    if (exited_) break;
    if (message.is_discarded()) {
      out.push_back(errorResponse(nullptr, ErrorCode::kParseError, "the message is no JSON"));
      continue;
    }
    if (!message.is_object()) {
      out.push_back(errorResponse(nullptr, ErrorCode::kInvalidRequest, "a message must be an object"));
      continue;
    }
    auto id = message.find("id");
    bool hasId = id != message.end();
    // An id of null is refused as well; only a message with no id at all is a notification.
    if (hasId && !id->is_string() && !id->is_number_integer()) {
      out.push_back(errorResponse(nullptr, ErrorCode::kInvalidRequest,
                                  "'id' must be a string or an integer"));
      continue;
    }
    Json idValue = hasId ? *id : Json(nullptr);
    auto version = message.find("jsonrpc");
    if (version == message.end() || *version != "2.0") {
      out.push_back(errorResponse(idValue, ErrorCode::kInvalidRequest, "'jsonrpc' must be \"2.0\""));
      continue;
    }
    auto method = message.find("method");
    if (method == message.end()) {
      // A client's answer to a request of the server's; this server sends none.
      if (hasId && (message.contains("result") || message.contains("error"))) continue;
      out.push_back(errorResponse(idValue, ErrorCode::kInvalidRequest, "'method' is missing"));
      continue;
    }
    if (!method->is_string()) {
      out.push_back(errorResponse(idValue, ErrorCode::kInvalidRequest, "'method' must be a string"));
      continue;
    }
    const std::string& name = method->get_ref<const std::string&>();
    // Absent parameters become null, which member() then reports as a ParamError.
    Json params = message.value("params", Json());
    // Notifications skip the shutdown and initialize checks below, so that exit is obeyed in any
    // state. They get no reply, even when they fail.
    if (!hasId) {
      notification(name, params, &out);
      continue;
    }
    // Ids are compared as JSON values, so the number 7 and the string "7" are different requests.
    if (std::find(cancelled.begin(), cancelled.end(), idValue) != cancelled.end()) {
      out.push_back(errorResponse(idValue, ErrorCode::kRequestCancelled, "cancelled"));
      continue;
    }
    if (shutdown_) {
      out.push_back(errorResponse(idValue, ErrorCode::kInvalidRequest, "the server is shut down"));
      continue;
    }
    if (!initialized_ && name != "initialize") {
      out.push_back(errorResponse(idValue, ErrorCode::kServerNotInitialized,
                                  "initialize must come first"));
      continue;
    }
    // Messages a handler adds on the side go out after the reply, so a warning about the thesaurus
    // named in initialize follows the initialize result.
    std::vector<std::string> notes;
    try {
      Json result = request(name, params, &notes);
      out.push_back(response(idValue, std::move(result)));
    } catch (const ParamError& error) {
      out.push_back(errorResponse(idValue, ErrorCode::kInvalidParams, error.message));
    } catch (const RequestError& error) {
      out.push_back(errorResponse(idValue, error.code, error.message));
    }
    out.insert(out.end(), notes.begin(), notes.end());
  }
  return out;
}

Session::Json Session::request(const std::string& method, const Json& params,
                               std::vector<std::string>* out) {
  if (method == "initialize") return initialize(params, out);
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/hover") return hover(params);
  if (method == "textDocument/codeAction") return codeAction(params);
  if (method == "textDocument/completion") return completion(params);
  if (method == "workspace/executeCommand") return executeCommand(params);
  throw RequestError{ErrorCode::kMethodNotFound, "no method '" + method + "'"};
}

// With no id to reply to, a ParamError ends up as a window/logMessage for the client.
void Session::notification(const std::string& method, const Json& params,
                           std::vector<std::string>* out) {
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Before initialize a notification is dropped, as the protocol says.
  if (!initialized_) return;
  try {
    if (method == "textDocument/didOpen") {
      didOpen(params);
    } else if (method == "textDocument/didChange") {
      didChange(params);
    } else if (method == "textDocument/didClose") {
      documents_.erase(stringMember(member(params, "textDocument"), "uri"));
    } else if (method == "workspace/didChangeConfiguration") {
      // The setting may come as one dotted key or as nested objects; the dotted key wins when both
      // are there, and settings with neither change nothing.
      const Json& settings = member(params, "settings");
      if (settings.is_object() && settings.contains("quorlex.thesaurus")) {
        chooseThesaurus(settings["quorlex.thesaurus"], out);
      } else if (settings.is_object() && settings.contains("quorlex") &&
                 settings["quorlex"].is_object() && settings["quorlex"].contains("thesaurus")) {
        chooseThesaurus(settings["quorlex"]["thesaurus"], out);
      }
    }
    // Any other notification ($/cancelRequest for a request answered already,
    // initialized, $/setTrace, ...) needs nothing.
  } catch (const ParamError& error) {
    out->push_back(logMessage(kMessageError, method + ": " + error.message));
  }
}

Session::Json Session::initialize(const Json& params, std::vector<std::string>* out) {
  if (initialized_) throw RequestError{ErrorCode::kInvalidRequest, "initialize came twice"};
  if (!params.is_object()) throw ParamError{"initialize needs its parameters"};
  encoding_ = Encoding::kUtf16;
  const Json* encodings = nullptr;
  if (auto capabilities = params.find("capabilities"); capabilities != params.end() &&
                                                       capabilities->is_object()) {
    if (auto general = capabilities->find("general"); general != capabilities->end() &&
                                                      general->is_object()) {
      if (auto found = general->find("positionEncodings"); found != general->end()) {
        encodings = &*found;
      }
    }
  }
  if (encodings != nullptr && encodings->is_array()) {
    // UTF-8 is taken wherever it stands in the list: an offer of utf-16 then utf-8 still gives
    // UTF-8.
    for (const Json& offered : *encodings) {
      if (offered == "utf-8") encoding_ = Encoding::kUtf8;
    }
  }
  // Set once the parameters have passed, so that a client whose initialize was refused can send it
  // again.
  initialized_ = true;
  if (auto options = params.find("initializationOptions");
      options != params.end() && options->is_object() && options->contains("thesaurus")) {
    chooseThesaurus((*options)["thesaurus"], out);
  }
  return {{"capabilities",
           {{"positionEncoding", encoding_ == Encoding::kUtf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"hoverProvider", true},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
            {"completionProvider", {{"resolveProvider", false}}},
            {"executeCommandProvider", {{"commands", {kLookupCommand}}}}}},
          {"serverInfo", {{"name", "quorlex"}, {"version", version()}}}};
}

// `name` is whatever JSON the client sent. A value that is no string matches nothing and ends in
// the warning, which quotes it as JSON; current_ then stays as it was. Of two thesauri with the
// same name, the first is chosen.
void Session::chooseThesaurus(const Json& name, std::vector<std::string>* out) {
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    if (name == choices_[i].named.name) {
      current_ = i;
      return;
    }
  }
  std::string known;
  for (const Choice& choice : choices_) known += (known.empty() ? "" : ", ") + choice.named.name;
  out->push_back(notificationMessage(
      "window/showMessage",
      {{"type", kMessageWarning},
       {"message", "quorlex: no thesaurus " + dump(name) + " (there are: " + known + "); " +
                       choices_[current_].named.name + " stays"}}));
}

void Session::didOpen(const Json& params) {
  const Json& item = member(params, "textDocument");
  const std::string& uri = stringMember(item, "uri");
  Syntax syntax = syntaxOf(item.contains("languageId") && item["languageId"].is_string()
                               ? item["languageId"].get_ref<const std::string&>()
                               : std::string());
  std::string text = stringMember(item, "text");
  OpenDocument& open =
      documents_.insert_or_assign(uri, OpenDocument{Document(std::move(text)), syntax, Fences()})
          .first->second;
  if (syntax == Syntax::kMarkdown) open.fences.update(open.document, 0, 0, open.document.lineCount());
}

// Changes apply in order, and each range counts in the text left by the changes before it. When
// one throws, those already applied stay and the rest are skipped.
void Session::didChange(const Json& params) {
  OpenDocument& open = document(member(params, "textDocument"));
  const Json& changes = member(params, "contentChanges");
  if (!changes.is_array()) throw ParamError{"'contentChanges' must be an array"};
  for (const Json& change : changes) {
    const std::string& text = stringMember(change, "text");
    if (!change.contains("range")) {
      // Taken before the text is replaced, so that update drops the markers of all the old lines.
      std::size_t lines = open.document.lineCount();
      open.document = Document(text);
      if (open.syntax == Syntax::kMarkdown) {
        open.fences.update(open.document, 0, lines, open.document.lineCount());
      }
      continue;
    }
    const Json& range = change["range"];
    // A range may end on the line after the last, at the end of the text.
    auto edge = [&](const char* name) {
      Position position = positionFrom(member(range, name));
      if (position.line == open.document.lineCount()) return open.document.text().size();
      std::optional<std::size_t> at = offsetOf(open.document, position, encoding_);
      if (!at) throw ParamError{"line " + std::to_string(position.line) + " is past the end"};
      return *at;
    };
    std::size_t begin = edge("start");
    std::size_t end = edge("end");
    if (end < begin) throw ParamError{"the range ends before it starts"};
    std::size_t first = open.document.lineOf(begin);
    std::size_t oldEnd = open.document.lineOf(end) + 1;
    open.document.replace(begin, end, text);
    if (open.syntax == Syntax::kMarkdown) {
      open.fences.update(open.document, first, oldEnd, open.document.lineOf(begin + text.size()) + 1);
    }
  }
}

Session::OpenDocument& Session::document(const Json& textDocument) {
  const std::string& uri = stringMember(textDocument, "uri");
  auto found = documents_.find(uri);
  if (found == documents_.end()) throw ParamError{"no document " + uri + " is open"};
  return found->second;
}

// Stricter than the edges in didChange: the line just after the last one is an error here.
std::size_t Session::offset(const OpenDocument& open, const Json& position) const {
  Position asked = positionFrom(position);
  std::optional<std::size_t> at = offsetOf(open.document, asked, encoding_);
  if (!at) {
    throw ParamError{"line " + std::to_string(asked.line) + " is past the end of the document (" +
                     std::to_string(open.document.lineCount()) + " lines)"};
  }
  return *at;
}

Session::Json Session::range(const Document& document, std::size_t begin, std::size_t end) const {
  Position start = positionOf(document, begin, encoding_);
  Position stop = positionOf(document, end, encoding_);
  return {{"start", {{"line", start.line}, {"character", start.character}}},
          {"end", {{"line", stop.line}, {"character", stop.character}}}};
}

IsEntry Session::isEntry() const {
  const Thesaurus::Impl& impl = choices_[current_].named.thesaurus->impl();
  // Tries the word as written, then in lower case, so a capital at the start of a sentence does
  // not hide an entry. The function refers to the current thesaurus, so it is to be used at once
  // and not stored.
  return [&impl](std::string_view word) {
    return impl.isEntry(word) || impl.isEntry(lowerUtf8(word));
  };
}

// The free wordAt works on one line, so the line's start is taken off before the call and added
// back after it. With a line that starts at byte 100, offset 107 is asked as 7, and a span of 5 to
// 9 comes back as 105 to 109. When it returns false, `begin` and `end` are left untouched.
bool Session::wordAt(const OpenDocument& open, std::size_t offset, std::size_t* begin,
                     std::size_t* end) const {
  std::size_t line = open.document.lineOf(offset);
  if (isCode(open, line)) return false;
  std::size_t start = open.document.lineStart(line);
  std::optional<Span> word =
      lsp::wordAt(open.document.line(line), offset - start, open.syntax, isEntry());
  if (!word) return false;
  *begin = start + word->begin;
  *end = start + word->end;
  return true;
}

// The syntax is checked first because fences are filled for Markdown documents only.
bool Session::isCode(const OpenDocument& open, std::size_t line) const {
  return open.syntax == Syntax::kMarkdown && open.fences.isCode(line);
}

// nullopt means that the class is not known: the thesaurus is not English, the tagger is not ready
// or is unsure, or the word is not one token. codeAction still offers replacements then.
std::optional<WordClass> Session::taggedClass(const Document& document, std::size_t begin,
                                              std::size_t end) const {
  // English as the rewrite tells it, by the thesaurus's language, with word forms or not.
  if (!isEnglish(choices_[current_].named.thesaurus->language())) return std::nullopt;
  const Tagger& tagger = Tagger::shared();
  if (!tagger.ready()) return std::nullopt;
  // The sentence around the word, looked for within its paragraph, a few lines and bytes
  // either side of it (the tagger cuts the sentences), cut at blanks so that no word is.
  const std::string& text = document.text();
  auto isBlankLine = [&document](std::size_t line) {
    std::string_view blanks = document.line(line);
    return std::all_of(blanks.begin(), blanks.end(), [](char c) { return c == ' ' || c == '\t'; });
  };
  std::size_t line = document.lineOf(begin);
  std::size_t first = line;
  while (first > 0 && line - first < kTagLines && !isBlankLine(first - 1)) --first;
  std::size_t last = line;
  while (last + 1 < document.lineCount() && last - line < kTagLines && !isBlankLine(last + 1)) ++last;
  std::size_t from = document.lineStart(first);
  std::size_t to = document.lineStart(last) + document.line(last).size();
  // Moves the start to the first blank from kTagBytes before the word: for a word at byte 1000,
  // the search starts at 600. If no blank comes before the word, the text starts at the word
  // itself; npos is the largest size_t, so min covers that case too.
  if (begin - from > kTagBytes) from = std::min(begin, text.find_first_of(" \t\r\n", begin - kTagBytes));
  if (to - end > kTagBytes) {
    // The same on the other side: the last blank within reach ends the text, or the word's own end
    // does when there is none after it.
    std::size_t blank = text.find_last_of(" \t\r\n", end + kTagBytes);
    to = blank == std::string::npos || blank < end ? end : blank;
  }
  std::vector<std::string_view> tokens = splitTokens(std::string_view(text).substr(from, to - from));
  // Finds the token by its address in the text and not by its spelling, so the same word earlier
  // in the sentence is not taken for this one.
  auto word = std::find_if(tokens.begin(), tokens.end(), [&](std::string_view token) {
    return token.data() == text.data() + begin;
  });
  // A word the tagger cuts in parts ("well-known") has no one tag.
  if (word == tokens.end() || word->size() != end - begin) return std::nullopt;
  // All tokens are tagged together, and the word's index among them picks its tag.
  TokenTag tag = tagger.tag(tokens)[static_cast<std::size_t>(word - tokens.begin())];
  if (tag.unsure) return std::nullopt;
  return tag.wordClass;
}

// Null, meaning nothing to show, is the result both when no word is there and when the thesaurus
// has no entry for it.
Session::Json Session::hover(const Json& params) {
  const OpenDocument& open = document(member(params, "textDocument"));
  std::size_t at = offset(open, member(params, "position"));
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!wordAt(open, at, &begin, &end)) return nullptr;
  std::string word = open.document.text().substr(begin, end - begin);
  std::vector<Entry> entries = choices_[current_].named.thesaurus->lookup(word);
  if (entries.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", hoverMarkdown(word, entries)}}},
          {"range", range(open.document, begin, end)}};
}

Session::Json Session::codeAction(const Json& params) {
  const Json& textDocument = member(params, "textDocument");
  const OpenDocument& open = document(textDocument);
  const Json& asked = member(params, "range");
  std::size_t first = offset(open, member(asked, "start"));
  std::size_t last = offset(open, member(asked, "end"));
  if (last < first) throw ParamError{"the range ends before it starts"};
  Json actions = Json::array();
  const std::string& text = open.document.text();
  // A selection must hold one word, blanks around it aside.
  while (last > first && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!wordAt(open, first, &begin, &end)) return actions;
  // Without a selection, the word at the cursor is enough. A selection must match the word's
  // bounds exactly: "gla" selected in "glad" gives no actions. One of blanks alone has shrunk to
  // nothing by now and counts as a cursor at its end.
  if (last > first && (begin != first || end != last)) return actions;
  std::string word = text.substr(begin, end - begin);
  std::optional<WordClass> wordClass = taggedClass(open.document, begin, end);
  // A closed-class word ("like" as a preposition) is never replaced.
  if (wordClass == WordClass::kOther) return actions;
  const std::string& uri = stringMember(textDocument, "uri");
  Json where = range(open.document, begin, end);
  for (const Replacement& replacement : choices_[current_].finder->replacementsFor(
           word, kActionsPerMeaning, kActionsLimit, wordClass)) {
    Json edit = {{"range", where}, {"newText", replacement.text}};
    // The explicit Json::array keeps the edit inside a list; bare braces around a single JSON
    // value can be read as a copy of that value.
    actions.push_back({{"title", "Replace with " + replacement.text},
                       {"kind", "quickfix"},
                       {"edit", {{"changes", {{uri, Json::array({std::move(edit)})}}}}}});
  }
  return actions;
}

Session::Json Session::completion(const Json& params) {
  const OpenDocument& open = document(member(params, "textDocument"));
  std::size_t at = offset(open, member(params, "position"));
  Json items = Json::array();
  std::size_t line = open.document.lineOf(at);
  std::size_t start = open.document.lineStart(line);
  std::optional<Span> word =
      wordBefore(open.document.line(line), at - start, open.syntax, isEntry());
  if (word && !isCode(open, line)) {
    std::string typed = open.document.text().substr(start + word->begin, word->end - word->begin);
    Json where = range(open.document, start + word->begin, start + word->end);
    std::vector<Replacement> replacements = choices_[current_].finder->replacementsFor(
        typed, kCompletionsPerMeaning, kCompletionsLimit);
    for (std::size_t i = 0; i < replacements.size(); ++i) {
      const Replacement& replacement = replacements[i];
      char order[24];
      // Editors sort these as text, so the zeros keep the finder's order: "0002" comes before
      // "0010", while "10" would come before "2".
      std::snprintf(order, sizeof order, "%04zu", i);
      // Editors filter by filterText, so it holds the typed word; matched against its label,
      // "cheerful" would be dropped for a typed "glad".
      items.push_back({{"label", replacement.text},
                       {"kind", 1},  // Text
                       {"detail", replacement.kind},
                       {"sortText", order},
                       {"filterText", typed},
                       {"textEdit", {{"range", where}, {"newText", replacement.text}}}});
    }
  }
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

// Takes a word as it is, or a document and a position to find the word at; with no word there the
// result is null.
Session::Json Session::executeCommand(const Json& params) {
  const std::string& command = stringMember(params, "command");
  if (command != kLookupCommand) throw ParamError{"no command '" + command + "'"};
  const Json& arguments = member(params, "arguments");
  std::string word;
  if (arguments.is_array() && arguments.size() == 1 && arguments[0].is_string()) {
    word = arguments[0].get<std::string>();
  } else if (arguments.is_array() && arguments.size() == 2 && arguments[0].is_string()) {
    const OpenDocument& open = document({{"uri", arguments[0]}});
    std::size_t begin = 0;
    std::size_t end = 0;
    if (!wordAt(open, offset(open, arguments[1]), &begin, &end)) return nullptr;
    word = open.document.text().substr(begin, end - begin);
  } else {
    throw ParamError{"the arguments must be [word] or [uri, position]"};
  }
  // entriesJson gives JSON as text; parsing it puts the entries into the reply as objects and not
  // as one quoted string.
  return Json::parse(entriesJson(word, choices_[current_].named.thesaurus->lookup(word)));
}

}  // namespace quorlex::lsp

/*
 * Turns a byte stream into commands: feed() appends to pending_, and next() takes one line from
 * start_ on and has splitWords() cut it up. Taken lines are passed over by moving start_; their
 * space is reclaimed once no complete line is left.
 */
#include "server/dict_parser.h"

#include <utility>

namespace quorlex::server {

void DictParser::feed(std::string_view bytes) {
  if (discarding_) {
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return;
    discarding_ = false;
    bytes.remove_prefix(end + 1);
  }
  if (start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  pending_.append(bytes);
}

bool DictParser::next(DictCommand* command) {
  command->words.clear();
  command->problem = DictCommand::Problem::kNone;
  std::size_t end = pending_.find('\n', start_);
  if (end == std::string::npos) {
    // A line without its LF yet: it may still end within the limit, CR LF to come.
    if (pending_.size() - start_ + 1 > kMaxLine) {
      // Reached with 1,024 or more bytes and no LF, since 1,023 could still be completed by one.
      // With discarding_ set, feed() skips everything through the next LF, so the line is reported
      // once.
      pending_.clear();
      start_ = 0;
      discarding_ = true;
      command->problem = DictCommand::Problem::kTooLong;
      return true;
    }
    pending_.erase(0, start_);
    start_ = 0;
    return false;
  }
  std::string_view line(pending_.data() + start_, end - start_);
  // Moved before the line is checked, so a faulty line is consumed too.
  start_ = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Counted with CR LF, whichever end the client used.
  if (line.size() + 2 > kMaxLine) {
    command->problem = DictCommand::Problem::kTooLong;
  } else if (!splitWords(line, &command->words)) {
    command->problem = DictCommand::Problem::kBadQuoting;
  }
  return true;
}

bool splitWords(std::string_view line, std::vector<std::string>* words) {
  words->clear();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) return true;
    std::string word;
    char quote = '\0';  // the quote of the part being read, or none
    for (; i < line.size(); ++i) {
      char c = line[i];
      // Tested before the quotes, so an escaped quote neither opens nor closes a part.
      if (c == '\\') {
        if (++i == line.size()) return false;
        word += line[i];
      } else if (quote != '\0') {
        if (c == quote) {
          quote = '\0';
        } else {
          word += c;
        }
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (blank(c)) {
        break;
      } else {
        word += c;
      }
    }
    if (quote != '\0') return false;
    // Pushed even when empty: "" gives an empty word, and a"b c"d gives ab cd.
    words->push_back(std::move(word));
  }
}

}  // namespace quorlex::server

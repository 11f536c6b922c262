// The DICT command reader: bytes as a client sends them in, one command at a time out.
// It knows the line format (lines end in LF, an optional CR before it is dropped, a line
// holds at most 1,024 bytes with its end) and how parameters are written; what the
// commands mean is DictSession's business.
//
//   DictParser parser;
//   parser.feed(bytesRead);
//   DictCommand command;
//   while (parser.next(&command)) answer(command);
//
// Memory is bounded by the bytes of one feed plus one line: a line that grows past the
// limit is reported once and dropped up to its end, never kept.
#ifndef QUORLEX_SERVER_DICT_PARSER_H_
#define QUORLEX_SERVER_DICT_PARSER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorlex::server {

// One line of a client, split into its words.
struct DictCommand {
  enum class Problem {
    kNone,        // `words` holds the line's words (none for an empty line)
    kTooLong,     // the line is longer than kMaxLine; `words` is empty
    kBadQuoting,  // a quote without its end, or a backslash ending the line
  };
  std::vector<std::string> words;  // the command's name first, as sent
  Problem problem = Problem::kNone;
};

class DictParser {
 public:
  // The longest line, its CRLF included.
  static constexpr std::size_t kMaxLine = 1024;

  DictParser() = default;
  // Copyable and movable: a plain buffer.
  DictParser(const DictParser&) = default;
  DictParser& operator=(const DictParser&) = default;

  // Takes the next bytes of the stream.
  void feed(std::string_view bytes);

  // The next line in `*command`: true when a complete line (or the news that one is too
  // long) was there, false when more bytes are needed.
  bool next(DictCommand* command);

 private:
  std::string pending_;     // bytes fed and not yet taken
  std::size_t start_ = 0;   // where the next line begins in pending_
  bool discarding_ = false; // dropping the rest of a line reported too long
};

// Splits `line` (without its line end) into words as DICT clients write them: words are
// separated by spaces or tabs; a word may be quoted with double or single quotes, which
// keep spaces in it ("a word", 'one more'); a backslash takes the next byte as it is,
// inside or outside quotes (\" \' \\ \ ); quoted and plain parts that touch make one
// word (a"b c" is "ab c"). False for a quote without its end or a backslash at the end;
// `*words` then holds what came before.
bool splitWords(std::string_view line, std::vector<std::string>* words);

}  // namespace quorlex::server

#endif  // QUORLEX_SERVER_DICT_PARSER_H_

// Standard output and word input for the quorlex command: every write checked, a reader
// that went away told apart from a failing file, and words read in bounded lines.
#ifndef QUORLEX_TOOLS_CLI_IO_H_
#define QUORLEX_TOOLS_CLI_IO_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/status.h"

namespace quorlex::tools {

// Standard output, buffered. The first failed write is reported once on stderr
// ("quorlex: standard output: strerror"), except EPIPE: a reader that closed the pipe has
// taken all it wanted, so that ends the output quietly. After either, every write
// returns false at once and writes nothing.
//
// REQUIRES: SIGPIPE is ignored, or a vanished reader ends the process before EPIPE.
class Output {
 public:
  // Writes to standard output, or to the descriptor `fd`, which stays the caller's.
  explicit Output(int fd = 1);
  // Does not flush: call flush() and look at its result.
  ~Output() = default;

  // Not copyable: two buffers on one descriptor would interleave their bytes.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Appends the bytes, writing the buffer out whenever it fills. False once stopped.
  bool write(std::string_view bytes);
  // Writes out what the buffer holds. False once stopped.
  bool flush();

  // True after a failed write or a vanished reader: the caller should stop producing.
  bool stopped() const { return state_ != State::kGood; }
  // kOk while writing works or after the reader went away; kFileError after a failure.
  Status status() const { return state_ == State::kFailed ? Status::kFileError : Status::kOk; }

 private:
  enum class State { kGood, kReaderGone, kFailed };
  static constexpr std::size_t kCapacity = 64 * 1024;

  int fd_;

  bool writeOut(const char* bytes, std::size_t size);

  State state_ = State::kGood;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// Words for lookup and synonym: the command's WORD arguments, or else the lines of
// standard input without their line ends. Empty lines are skipped; a line longer than
// kMaxWordLine bytes is cut there (a word that long is in no thesaurus), and the rest of
// it is read and dropped, so that no line is held whole.
class WordSource {
 public:
  static constexpr std::size_t kMaxWordLine = 4096;

  // Reads `words`, or stdin when `words` is empty. `words` must outlive the source.
  explicit WordSource(const std::vector<std::string>& words);

  // Not copyable: it holds a position in standard input.
  WordSource(const WordSource&) = delete;
  WordSource& operator=(const WordSource&) = delete;

  // The next word in `*word`. False at the end of the words or on a read error (then
  // status() is kFileError, already reported).
  bool next(std::string* word);
  Status status() const { return status_; }
  // True when words come from standard input and a person is typing them, so that each
  // answer should be shown before the next word is read.
  bool interactive() const { return interactive_; }

 private:
  const std::vector<std::string>& words_;
  std::size_t position_ = 0;
  bool fromStdin_;
  bool interactive_;
  Status status_ = Status::kOk;
};

// Writes "quorlex: " and `message` and a line end to stderr.
void report(const std::string& message);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_CLI_IO_H_

/*
 * Moves bytes between the command and its standard streams, retrying or classifying what goes
 * wrong. Output gathers small writes in a buffer that flush() hands to writeOut(), whose first
 * failure sets the state that makes later calls return at once. WordSource yields words from a
 * vector or, when that is empty, from stdin. Both send their error messages through report().
 */
#include "tools/cli_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorlex::tools {

Output::Output(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}

bool Output::write(std::string_view bytes) {
  if (stopped()) return false;
  if (bytes.empty()) return true;
  // Flushing first keeps the bytes in order, also when a large piece bypasses the buffer.
  if (used_ + bytes.size() > kCapacity) {
    if (!flush()) return false;
    // What would not fit even in an empty buffer goes out directly.
    if (bytes.size() > kCapacity) return writeOut(bytes.data(), bytes.size());
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return true;
}

bool Output::flush() {
  if (stopped()) return false;
  bool ok = writeOut(buffer_.get(), used_);
  used_ = 0;
  return ok;
}

bool Output::writeOut(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t wrote = ::write(fd_, bytes, size);
    // A signal interrupted the call before it wrote anything, so the same range is tried again.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      if (errno == EPIPE) {
        state_ = State::kReaderGone;
      } else {
        state_ = State::kFailed;
        report(std::string("standard output: ") + std::strerror(errno));
      }
      return false;
    }
    // A write may take only part of the range; the loop goes on with the rest.
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

WordSource::WordSource(const std::vector<std::string>& words)
    : words_(words),
      fromStdin_(words.empty()),
      interactive_(words.empty() && isatty(STDIN_FILENO) == 1) {}

bool WordSource::next(std::string* word) {
  if (!fromStdin_) {
    if (position_ == words_.size()) return false;
    *word = words_[position_++];
    return true;
  }
  for (;;) {
    word->clear();
    int c;
    bool any = false;
    while ((c = getc_unlocked(stdin)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (word->size() < kMaxWordLine) word->push_back(static_cast<char>(c));
    }
    if (c == EOF && ferror(stdin)) {
      report(std::string("standard input: ") + std::strerror(errno));
      status_ = Status::kFileError;
      return false;
    }
    if (!word->empty() && word->back() == '\r') word->pop_back();
    if (!word->empty()) return true;
    // Nothing was read before the end of input; an empty line sets `any` and is skipped instead.
    if (!any) return false;
  }
}

void report(const std::string& message) {
  std::fprintf(stderr, "quorlex: %s\n", message.c_str());
}

}  // namespace quorlex::tools

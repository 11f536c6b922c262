/*
 * Turns a byte stream into messages for the session and writes the framed answers back. serve
 * feeds what it reads to a FrameReader, which is either in a header block, in a body or dropping a
 * body over the limit. answerFrames hands the completed frames to the session, and the answers go
 * out before the next read. Unfinished input waits in the reader between reads, so finish must run
 * at the end of the stream.
 */
#include "lsp/transport.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lsp/session.h"

namespace quorlex::lsp {

namespace {

constexpr std::string_view kLengthHeader = "content-length:";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

// Folds ASCII capitals in `a` alone, so `b` must be in lower case, as kLengthHeader is.
bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x | 0x20 : x) == y;
         });
}

// Where "Content-Length:" (in any case) next starts in `text` from `from`; npos if none.
std::size_t findLengthHeader(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at + kLengthHeader.size() <= text.size(); ++at) {
    if (sameLetters(text.substr(at, kLengthHeader.size()), kLengthHeader)) return at;
  }
  return std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A short write is continued with the rest, but 0 counts as failure, since retrying it could
    // loop for ever.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string frame(std::string_view message) {
  return "Content-Length: " + std::to_string(message.size()) + "\r\n\r\n" + std::string(message);
}

void FrameReader::feed(std::string_view bytes, std::vector<Frame>* frames) {
  // The rest of an oversized body is dropped before it reaches buffer_, which is empty whenever an
  // earlier call left skipping_ above 0.
  if (skipping_ > 0) {
    std::size_t dropped = std::min(skipping_, bytes.size());
    skipping_ -= dropped;
    bytes.remove_prefix(dropped);
  }
  buffer_.append(bytes);
  for (;;) {
    if (skipping_ > 0) {
      std::size_t dropped = std::min(skipping_, buffer_.size());
      skipping_ -= dropped;
      buffer_.erase(0, dropped);
      if (skipping_ > 0) return;
    }
    // False means more bytes are needed; true without inBody_ means a refused block or a body to
    // skip, so the loop starts over.
    if (!inBody_ && !takeHeader(frames)) return;
    if (!inBody_) continue;
    if (buffer_.size() < bodyLength_) return;
    frames->push_back({true, buffer_.substr(0, bodyLength_)});
    buffer_.erase(0, bodyLength_);
    inBody_ = false;
  }
}

void FrameReader::finish(std::vector<Frame>* frames) {
  // feed stops in a body only while buffer_ is shorter than bodyLength_, so the subtraction cannot
  // wrap.
  if (inBody_) {
    frames->push_back({false, "the input ended " + std::to_string(bodyLength_ - buffer_.size()) +
                                  " bytes before the end of a message"});
  } else if (skipping_ > 0 || !trimmed(buffer_).empty()) {
    frames->push_back({false, "the input ended inside a header block"});
  }
  buffer_.clear();
  inBody_ = false;
  skipping_ = 0;
}

bool FrameReader::takeHeader(std::vector<Frame>* frames) {
  std::size_t end = buffer_.find(kHeaderEnd);
  if (end == std::string::npos) {
    if (buffer_.size() <= kMaxHeader) return false;
    frames->push_back({false, "a header block longer than " + std::to_string(kMaxHeader) + " bytes"});
    resynchronise(0);
    // The buffer now starts with the header name, worth another try, or holds 14 bytes, one too
    // few for the name.
    return buffer_.size() >= kLengthHeader.size();
  }
  // The views below point into buffer_, so it must not change until the block is parsed; `problem`
  // owns its text.
  std::string_view block = std::string_view(buffer_).substr(0, end);
  std::string problem;
  bool haveLength = false;
  std::size_t length = 0;
  while (problem.empty() && !block.empty()) {
    std::size_t lineEnd = block.find("\r\n");
    std::string_view line = block.substr(0, lineEnd);
    block = lineEnd == std::string_view::npos ? std::string_view() : block.substr(lineEnd + 2);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      problem = "a header line without a name and a colon";
      break;
    }
    if (!sameLetters(line.substr(0, colon + 1), kLengthHeader)) continue;  // Content-Type, ...
    std::string_view value = trimmed(line.substr(colon + 1));
    // Nineteen digits reach at most 9999999999999999999, below 2^64, so std::stoull cannot throw.
    bool digits = !value.empty() && value.size() <= 19 &&
                  value.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) {
      problem = "Content-Length '" + std::string(value.substr(0, 40)) + "' is not a number";
    } else if (haveLength && std::stoull(std::string(value)) != length) {
      problem = "two different Content-Length headers";
    } else {
      haveLength = true;
      length = std::stoull(std::string(value));
    }
  }
  if (problem.empty() && !haveLength) problem = "a header block without Content-Length";
  if (!problem.empty()) {
    frames->push_back({false, problem});
    resynchronise(end + kHeaderEnd.size());
    return true;
  }
  buffer_.erase(0, end + kHeaderEnd.size());
  if (length > kMaxMessage) {
    frames->push_back({false, "a message of " + std::to_string(length) + " bytes, over the limit of " +
                                  std::to_string(kMaxMessage) + " bytes"});
    // Counts the whole body, including what is already in buffer_; feed's loop drops that part
    // next.
    skipping_ = length;
    return true;
  }
  inBody_ = true;
  bodyLength_ = length;
  return true;
}

void FrameReader::resynchronise(std::size_t atLeast) {
  // Starting at 1 passes over a header name at the front of the refused block, which would
  // otherwise be found again without end.
  std::size_t next = findLengthHeader(buffer_, 1);
  if (next != std::string::npos) {
    buffer_.erase(0, next);
    return;
  }
  // What may yet become "Content-Length:" stays.
  std::size_t keep = std::min(buffer_.size(), kLengthHeader.size() - 1);
  // With 9000 bytes and `atLeast` 0, 8986 go and 14 stay; with 100 bytes and `atLeast` 95, only
  // the 5 after the block stay.
  buffer_.erase(0, std::max(atLeast, buffer_.size() - keep));
}

std::vector<std::string> answerFrames(Session* session, std::vector<Frame>* frames) {
  std::vector<std::string> answers;
  std::vector<std::string> batch;
  auto answerBatch = [&] {
    for (std::string& message : session->handleBatch(batch)) answers.push_back(std::move(message));
    batch.clear();
  };
  for (Frame& taken : *frames) {
    if (taken.ok) {
      batch.push_back(std::move(taken.text));
      continue;
    }
    // Answering the waiting messages first keeps the order, so a cancellation after a refused
    // frame does not reach requests before it.
    answerBatch();
    answers.push_back(session->frameError(taken.text));
  }
  answerBatch();
  frames->clear();
  return answers;
}

int serve(Session* session, int in, int out) {
  FrameReader reader;
  std::vector<Frame> frames;
  char chunk[1 << 16];
  bool ended = false;
  while (!ended && !session->exited()) {
    ssize_t got = ::read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A read error ends the stream as end of input does; the refusal finish may add is still
    // answered below.
    if (got <= 0) {
      reader.finish(&frames);
      ended = true;
    } else {
      reader.feed(std::string_view(chunk, static_cast<std::size_t>(got)), &frames);
    }
    std::string written;
    for (const std::string& message : answerFrames(session, &frames)) written += frame(message);
    if (!writeAll(out, written)) return 1;
  }
  return session->exitCode();
}

}  // namespace quorlex::lsp

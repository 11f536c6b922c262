// How the language server's messages move: JSON-RPC over a pair of byte streams (the
// server's stdin and stdout, as editors start language servers), each message framed
// by a "Content-Length: N" header block. This is the framing and nothing else; what the
// messages mean is the session's (session.h), so another way of moving them would
// replace this file alone.
#ifndef QUORLEX_LSP_TRANSPORT_H_
#define QUORLEX_LSP_TRANSPORT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorlex::lsp {

class Session;

// The longest message taken: one larger is refused with an error and skipped as it
// arrives, so that memory stays bounded whatever a client sends.
constexpr std::size_t kMaxMessage = std::size_t{64} << 20;
// The longest header block; one longer is refused.
constexpr std::size_t kMaxHeader = 8192;

// What the bytes read so far hold: a message's text, or why a frame was refused.
struct Frame {
  bool ok;
  std::string text;
};

// Splits a byte stream into messages.
class FrameReader {
 public:
  // Takes the next bytes of the stream; appends each frame they complete to `*frames`.
  // A bad header block is refused and reading starts again at the next
  // "Content-Length:" in the stream.
  void feed(std::string_view bytes, std::vector<Frame>* frames);
  // At the end of the stream: a refusal when a message was cut short.
  void finish(std::vector<Frame>* frames);

 private:
  // Takes one header block from buffer_; false when it has not all arrived.
  bool takeHeader(std::vector<Frame>* frames);
  // Drops buffer_ up to the next "Content-Length:" after its start; without one, at
  // least `atLeast` bytes, and all but what could start one.
  void resynchronise(std::size_t atLeast);

  std::string buffer_;
  bool inBody_ = false;
  std::size_t bodyLength_ = 0;  // the message's length, in the body
  std::size_t skipping_ = 0;    // bytes of a message too large still to drop
};

// `message` with its header block.
std::string frame(std::string_view message);

// The answers of `session` to `*frames`, which it empties, in order: the messages read
// together handed over together (so that a $/cancelRequest can reach a request waiting
// with it), a refused frame answered where it stands.
std::vector<std::string> answerFrames(Session* session, std::vector<Frame>* frames);

// Reads frames from `in` and answers them on `out` through `session` (answerFrames, for
// what each read completes) until exit or the end of input. Returns the exit status:
// session.exitCode(), or 1 when `out` cannot be written.
int serve(Session* session, int in, int out);

}  // namespace quorlex::lsp

#endif  // QUORLEX_LSP_TRANSPORT_H_

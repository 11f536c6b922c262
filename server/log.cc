/*
 * Builds log lines and writes them straight to stderr, with helpers that make client bytes and
 * durations fit for a line.
 */
#include "server/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace quorlex::server {

void logLine(std::string_view message) {
  static std::mutex writing;
  std::string line = "quorlex: ";
  line.append(message);
  line += '\n';
  // Held over the whole loop, since write() may take only part of a line and another thread's text
  // could land in between.
  std::lock_guard<std::mutex> lock(writing);
  std::string_view left = line;
  while (!left.empty()) {
    ssize_t written = write(STDERR_FILENO, left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    // A log that cannot be written is no reason to stop serving.
    if (written <= 0) return;
    left.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so that an escape cannot be confused with the same
    // characters sent by a client; a newline becomes \x0A.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      result += c;
    } else {
      result += "\\x";
      result += kHex[byte >> 4];
      result += kHex[byte & 0xF];
    }
  }
  return result;
}

std::string secondsSince(std::chrono::steady_clock::time_point start) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace quorlex::server

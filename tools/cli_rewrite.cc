/*
 * Streams files or standard input through one Rewriter in chunks and writes the result as it
 * comes, with a progress line on request. rewrite() builds the Rewriter, adds up the input sizes
 * for the estimate, then gives each input it could open to pass(), which reads, rewrites and
 * flushes until the input ends. The Rewriter, the Progress and the Output are shared by the
 * inputs, so the byte count and the random draws carry on from one to the next.
 */
#include "tools/cli_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quorlex::tools {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// "12.3 MB of 40.0 MB, 25.1 MB/s, 1 s left" on one line of stderr, redrawn at most a few
// times a second.
class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown), start_(Clock::now()), last_(start_) {}

  void setTotal(std::uint64_t total) { total_ = total; }

  void add(std::size_t bytes) {
    done_ += bytes;
    if (!shown_) return;
    Clock::time_point now = Clock::now();
    // Measured from the last drawing, not the last call, so there are at most four a second before
    // the final one. The bytes are already counted by then, so a skipped drawing loses none.
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    draw(now, false);
  }

  void end() {
    if (shown_ && done_ > 0) draw(Clock::now(), true);
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The rate is the average since the start: 10 MB of 40 MB after 2 s shows 5.0 MB/s and 6 s left.
  // The carriage return goes back over the earlier line, and the escape sequence clears what a
  // longer one left at its end.
  void draw(Clock::time_point now, bool last) {
    double seconds = std::chrono::duration<double>(now - start_).count();
    double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    char line[160];
    int used = std::snprintf(line, sizeof line, "\rquorlex: %.1f MB", done_ / 1e6);
    if (total_ > 0) used += std::snprintf(line + used, sizeof line - used, " of %.1f MB", total_ / 1e6);
    used += std::snprintf(line + used, sizeof line - used, ", %.1f MB/s", rate / 1e6);
    // Besides skipping an unknown total of 0, this keeps the unsigned subtraction from wrapping
    // when an input grew after it was measured.
    if (total_ > done_ && rate > 0) {
      used += std::snprintf(line + used, sizeof line - used, ", %.0f s left",
                            static_cast<double>(total_ - done_) / rate);
    }
    std::snprintf(line + used, sizeof line - used, "%s", last ? "\033[K\n" : "\033[K");
    std::fputs(line, stderr);
  }

  bool shown_;
  Clock::time_point start_;
  Clock::time_point last_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
};

// Streams the file open at `fd` through the rewriter. kFileError when reading fails
// (reported, naming `name`).
Status pass(int fd, const std::string& name, Rewriter* rewriter, Progress* progress,
            Output* output) {
  // A failed write also returns kOk from here: the Output keeps its own status, which rewrite()
  // asks for at the end.
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  std::string out;
  for (;;) {
    ssize_t got = read(fd, buffer.get(), kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      report(name + ": " + std::strerror(errno));
      return Status::kFileError;
    }
    out.clear();
    if (got == 0) {
      // Each input ends its last word; the draws go on into the next.
      rewriter->finish(&out);
      output->write(out);
      return Status::kOk;
    }
    rewriter->write(std::string_view(buffer.get(), static_cast<std::size_t>(got)), &out);
    progress->add(static_cast<std::size_t>(got));
    // Each read is answered at once, so that the filter also serves a person typing.
    if (!output->write(out) || !output->flush()) return Status::kOk;
  }
}

}  // namespace

Status rewrite(const CommandThesaurus& thesaurus, Random random, const RewriteCommand& command,
               Output* output) {
  quorlex::RewriteOptions options = command.options;
  options.charset = localeCharset();
  std::unique_ptr<Rewriter> rewriter;
  try {
    rewriter = std::make_unique<Rewriter>(thesaurus.thesaurus(), options, std::move(random));
  } catch (const ThesaurusError& error) {
    report(error.what());
    return Status::kFileError;
  } catch (const std::invalid_argument& error) {
    report(std::string("rewrite: ") + error.what());
    return Status::kUsage;
  }
  // The note names the program itself, as the library's messages do.
  if (!rewriter->note().empty()) std::fprintf(stderr, "%s\n", rewriter->note().c_str());

  static const std::vector<std::string> kStandardInput = {"-"};
  const std::vector<std::string>& files = command.files.empty() ? kStandardInput : command.files;
  Progress progress(command.progress);
  std::uint64_t total = 0;
  for (const std::string& file : files) {
    struct stat status;
    int found = file == "-" ? fstat(STDIN_FILENO, &status) : stat(file.c_str(), &status);
    // A pipe, a terminal or a file that cannot be examined makes the whole total unknown, and 0
    // leaves the size and the time left off the progress line. A missing file is reported when it
    // is opened below.
    if (found != 0 || !S_ISREG(status.st_mode)) {
      total = 0;
      break;
    }
    total += static_cast<std::uint64_t>(status.st_size);
  }
  progress.setTotal(total);

  Status result = Status::kOk;
  for (const std::string& file : files) {
    bool standardInput = file == "-";
    int fd = standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      report(file + ": " + std::strerror(errno));
      result = Status::kFileError;
      continue;
    }
    Status status = pass(fd, standardInput ? "standard input" : file, rewriter.get(), &progress, output);
    if (!standardInput) close(fd);
    // A later success does not clear an earlier failure.
    if (status != Status::kOk) result = status;
    if (output->stopped()) break;
  }
  output->flush();
  progress.end();
  return output->status() != Status::kOk ? output->status() : result;
}

}  // namespace quorlex::tools

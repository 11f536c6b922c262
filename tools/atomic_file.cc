#include "tools/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quorlex::tools {

namespace {

Status fail(const std::string& name, int errnum, std::string* error) {
  *error = name + ": " + std::strerror(errnum);
  return Status::kFileError;
}

// Holds back the signals that usually end a command for as long as it lives; those that
// arrive meanwhile are delivered when it restores the mask.
class InterruptHold {
 public:
  InterruptHold() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~InterruptHold() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

  // Not copyable: the saved mask is restored exactly once.
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;

 private:
  sigset_t saved_;
};

bool writeAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t wrote = write(fd, p, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    p += wrote;
    left -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

Status readWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(path, errno, error);
  std::string contents;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    contents.reserve(static_cast<std::size_t>(st.st_size));
  }
  char chunk[1 << 16];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int errnum = errno;
      close(fd);
      return fail(path, errnum, error);
    }
    if (got == 0) break;
    contents.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  *bytes = std::move(contents);
  return Status::kOk;
}

Status writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  if (path.empty()) return fail(path, ENOENT, error);
  std::size_t slash = path.rfind('/');
  std::string folderPrefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = path.substr(folderPrefix.size());
  if (base.empty()) return fail(path, EISDIR, error);

  InterruptHold hold;
  // Unique among the writers of this process; one left by an earlier process of the same
  // id is stepped over.
  static std::atomic<unsigned> serial{0};
  std::string temporary;
  int fd = -1;
  while (fd < 0) {
    temporary = folderPrefix + "." + base + "." + std::to_string(getpid()) + "." +
                std::to_string(serial++) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      int errnum = errno;
      return fail(errnum == ENOENT || errnum == ENOTDIR ? folder : path, errnum, error);
    }
  }

  int errnum = 0;
  if (!writeAll(fd, bytes) || fsync(fd) != 0) errnum = errno;
  if (close(fd) != 0 && errnum == 0) errnum = errno;
  if (errnum == 0 && rename(temporary.c_str(), path.c_str()) != 0) errnum = errno;
  if (errnum != 0) {
    unlink(temporary.c_str());
    return fail(path, errnum, error);
  }

  // The rename is only durable once the folder is on disk too; a folder that refuses
  // fsync (some file systems do) still holds the new file.
  int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return Status::kOk;
}

}  // namespace quorlex::tools

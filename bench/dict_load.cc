// A load client for DICT servers: N connections, each sending DEFINE for one word after
// another and reading the whole answer before the next, until a number of requests or
// a time is reached. Prints one JSON line: answers per second and latency percentiles.
//
//   quorlex_dict_load --port P --database DB --words FILE --connections N
//                     [--requests R] [--seconds S]
//
// Every socket has TCP_NODELAY, and TCP_QUICKACK again after each read (Linux clears
// it), so that a server that writes its answer in several pieces is not held up by
// delayed acknowledgements. Loopback (127.0.0.1) only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The defaults for port and words file cannot start a run: main answers a port of 0 or an empty
// word list with the usage text. The database "*" asks a DICT server to search all its databases.
struct Settings {
  int port = 0;
  std::string database = "*";
  std::string wordsFile;
  int connections = 1;
  std::uint64_t requests = 100000;
  double seconds = 10;
};

// main fills the plain fields before it starts a thread and no worker writes them, so they need no
// lock; the two counters change while workers run and are therefore atomic. The pointers borrow
// main's own objects, which outlive the workers because main joins them.
struct Shared {
  const Settings* settings;
  const std::vector<std::string>* words;
  std::atomic<std::uint64_t> claimed{0};
  Clock::time_point deadline;
  std::atomic<std::uint64_t> errors{0};
};

// Owns one blocking socket and the bytes received but not yet handed out. Each worker makes its
// own, so nothing here is locked.
class Connection {
 public:
  explicit Connection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A server that stops answering ends the run as an error rather than holding it.
    timeval patience{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect ends the whole process from the worker's thread, so no JSON line is
    // printed.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("dict_load: connect");
      std::exit(1);
    }
  }
  ~Connection() { close(fd_); }
  // A copy would close the same descriptor a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The kernel may take only part of the bytes: after 10 of 25, the next call offers the remaining
  // 15. MSG_NOSIGNAL makes a write to a closed connection return false here, where SIGPIPE would
  // by default end the process.
  bool send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The next line without CR LF; false when the connection ends.
  bool line(std::string* out) {
    for (;;) {
      // One read may bring several lines or part of one. The search starts at start_ again after
      // each read, so a CR that ends one chunk still pairs with the LF that opens the next.
      std::size_t end = buffer_.find("\r\n", start_);
      if (end != std::string::npos) {
        out->assign(buffer_, start_, end - start_);
        start_ = end + 2;
        return true;
      }
      // Bytes already handed out are dropped only when no whole line is left, so the rest is moved
      // once per read, not once per line.
      buffer_.erase(0, start_);
      start_ = 0;
      char chunk[65536];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      int one = 1;
      setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Reads one whole answer; its final status code, or 0 when the connection ended.
  int answer() {
    std::string text;
    bool inText = false;
    while (line(&text)) {
      // Lines of a definition are not taken for status codes, even when they begin with digits.
      // The protocol doubles a leading dot in the text, so a line of one dot can only be its end.
      if (inText) {
        inText = text != ".";
        continue;
      }
      // A line too short for a code gives 0, which the caller treats like a lost connection.
      int code = text.size() >= 3 ? std::atoi(text.substr(0, 3).c_str()) : 0;
      // 150 announces the definitions and 151 opens the text of one; any other code ends the
      // answer. So 150, 151, text, ".", 250 returns 250, while a lone 552 (no match) returns at
      // once.
      if (code == 151) {
        inText = true;
      } else if (code != 150) {
        return code;
      }
    }
    return 0;
  }

 private:
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
};

void worker(Shared* shared, int index, std::vector<std::uint32_t>* latencies) {
  const Settings& settings = *shared->settings;
  Connection connection(settings.port);
  std::string banner;
  // The server speaks first. Its banner must be read before the first DEFINE, or answer() would
  // return 220 as the result of that request.
  if (!connection.line(&banner) || banner.compare(0, 3, "220") != 0) {
    std::fprintf(stderr, "dict_load: no banner: %s\n", banner.c_str());
    ++shared->errors;
    return;
  }
  const std::vector<std::string>& words = *shared->words;
  // Spreads the connections over the list so that they do not ask for the same words in step: with
  // 1000 words, connection 1 starts at 919 and connection 2 at 838.
  std::size_t next = static_cast<std::size_t>(index) * 7919;
  for (;;) {
    // fetch_add returns the count before this claim, so a limit of 3 lets 0, 1 and 2 through,
    // whichever workers draw them. The deadline is looked at only between requests; one already
    // sent is still read to its end.
    if (shared->claimed.fetch_add(1) >= settings.requests || Clock::now() > shared->deadline) {
      break;
    }
    const std::string& word = words[next++ % words.size()];
    Clock::time_point start = Clock::now();
    if (!connection.send("DEFINE " + settings.database + " \"" + word + "\"\r\n")) {
      ++shared->errors;
      return;
    }
    int code = connection.answer();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    // No match is a normal answer. Another nonzero code counts as an error but its time is still
    // recorded; after 0 nothing more can be read, so the worker stops.
    if (code != 250 && code != 552) {
      ++shared->errors;
      if (code == 0) return;
    }
    latencies->push_back(static_cast<std::uint32_t>(micros.count()));
  }
  connection.send("QUIT\r\n");
}

// Takes the value at the truncated rank: 1000 values and 0.99 give index 989. nth_element reorders
// the vector but keeps its values, so it can be called again on the same one.
double percentile(std::vector<std::uint32_t>* all, double fraction) {
  if (all->empty()) return 0;
  auto at =
      all->begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(all->size() - 1));
  std::nth_element(all->begin(), at, all->end());
  return *at;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--port") {
      settings.port = std::atoi(value.c_str());
    } else if (name == "--database") {
      settings.database = value;
    } else if (name == "--words") {
      settings.wordsFile = value;
    } else if (name == "--connections") {
      settings.connections = std::atoi(value.c_str());
    } else if (name == "--requests") {
      settings.requests = std::strtoull(value.c_str(), nullptr, 10);
    } else if (name == "--seconds") {
      settings.seconds = std::atof(value.c_str());
    } else {
      std::fprintf(stderr, "dict_load: unknown option %s\n", name.c_str());
      return 2;
    }
  }
  std::vector<std::string> words;
  std::ifstream in(settings.wordsFile);
  for (std::string word; std::getline(in, word);) {
    if (!word.empty()) words.push_back(word);
  }
  if (settings.port <= 0 || words.empty() || settings.connections < 1) {
    std::fprintf(stderr,
                 "usage: %s --port P --words FILE --connections N [--database DB] "
                 "[--requests R] [--seconds S]\n",
                 argv[0]);
    return 2;
  }

  Shared shared;
  shared.settings = &settings;
  shared.words = &words;
  Clock::time_point start = Clock::now();
  shared.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(settings.seconds));
  // Sized before the threads start and not resized after, so each worker's pointer to its own
  // vector stays valid and needs no lock.
  std::vector<std::vector<std::uint32_t>> latencies(static_cast<std::size_t>(settings.connections));
  std::vector<std::thread> threads;
  for (int i = 0; i < settings.connections; ++i) {
    threads.emplace_back(worker, &shared, i, &latencies[static_cast<std::size_t>(i)]);
  }
  for (std::thread& thread : threads) thread.join();
  // The time runs from before the threads start, so it includes connecting and reading the
  // banners.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<std::uint32_t> all;
  for (const auto& part : latencies) all.insert(all.end(), part.begin(), part.end());
  std::size_t answered = all.size();
  double p50 = percentile(&all, 0.50);
  double p99 = percentile(&all, 0.99);
  std::printf(
      "{\"connections\": %d, \"answers\": %zu, \"seconds\": %.3f, \"per_second\": %.0f, "
      "\"p50_us\": %.0f, \"p99_us\": %.0f, \"errors\": %llu}\n",
      settings.connections, answered, elapsed, static_cast<double>(answered) / elapsed, p50, p99,
      static_cast<unsigned long long>(shared.errors.load()));
  // An error in any worker makes the exit status 1, even though the figures were printed.
  return shared.errors.load() == 0 ? 0 : 1;
}

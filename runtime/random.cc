#include "runtime/random.h"

#include <chrono>

namespace quorlex {

namespace {

// Null until a ScopedSeedSource is alive on the thread.
thread_local SeedSource* threadSeedSource = nullptr;

SeedSource& currentSeedSource() {
  if (threadSeedSource != nullptr) return *threadSeedSource;
  // Stateless and never destroyed, so every thread may share it, even at exit.
  static ClockSeed* const clock = new ClockSeed;
  return *clock;
}

// The splitmix64 step: the usual way to spread a 64-bit seed over a larger state.
std::uint64_t splitmix64(std::uint64_t* x) {
  std::uint64_t z = (*x += 0x9E3779B97F4A7C15);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  return z ^ (z >> 31);
}

std::uint64_t rotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::uint64_t ClockSeed::seed() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

ScopedSeedSource::ScopedSeedSource(std::unique_ptr<SeedSource> source)
    : source_(std::move(source)), previous_(threadSeedSource) {
  threadSeedSource = source_.get();
}

ScopedSeedSource::~ScopedSeedSource() { threadSeedSource = previous_; }

Random::Random() : Random(currentSeedSource().seed()) {}

Random::Random(std::uint64_t seed) {
  for (std::uint64_t& word : state_) word = splitmix64(&seed);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotateLeft(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotateLeft(state_[3], 45);
  return result;
}

int Random::Next(int n) {
  if (n <= 1) return 0;
  const std::uint64_t bound = static_cast<std::uint64_t>(n);
  // 2^64 mod bound: outputs below it are dropped, so the rest split into equal shares.
  const std::uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    std::uint64_t x = next();
    if (x >= threshold) return static_cast<int>(x % bound);
  }
}

}  // namespace quorlex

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

std::mt19937_64 seededEngine(std::uint64_t seed) {
  std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
  return std::mt19937_64(sequence);
}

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

Random::Random() : engine_(seededEngine(currentSeedSource().seed())) {}

Random::Random(std::uint64_t seed) : engine_(seededEngine(seed)) {}

int Random::Next(int n) {
  if (n <= 1) return 0;
  const std::uint64_t bound = static_cast<std::uint64_t>(n);
  // 2^64 mod bound: outputs below it are dropped, so the rest split into equal shares.
  const std::uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    std::uint64_t x = engine_();
    if (x >= threshold) return static_cast<int>(x % bound);
  }
}

}  // namespace quorlex

// Random draws for the synonym service, and where their seeds come from.
//
//   quorlex::Random random;             // seeded by this thread's seed source (the clock)
//   int i = random.Next(n);             // 0 .. n-1
//
//   {
//     quorlex::ScopedSeedSource fixed(quorlex::FixedSeed{42});  // tests: fixed draws
//     quorlex::Random replay;           // the same draws as quorlex::Random(42)
//   }
#ifndef QUORLEX_RUNTIME_RANDOM_H_
#define QUORLEX_RUNTIME_RANDOM_H_

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace quorlex {

// ## Seed sources

// Where a time-seeded Random takes its seed.
class SeedSource {
 public:
  virtual ~SeedSource() = default;
  // Called once for each time-seeded Random, on the thread the source is installed on.
  virtual std::uint64_t seed() = 0;
};

// The default source: milliseconds on the monotonic clock, so two generators made in the
// same millisecond draw alike.
class ClockSeed : public SeedSource {
 public:
  std::uint64_t seed() override;
};

// The same seed every time.
class FixedSeed : public SeedSource {
 public:
  explicit FixedSeed(std::uint64_t seed) : seed_(seed) {}
  std::uint64_t seed() override { return seed_; }

 private:
  std::uint64_t seed_;
};

// Makes `source` the calling thread's seed source for the life of this object; the
// previous one comes back when it ends. Other threads keep theirs (the clock, unless
// they install another).
// REQUIRES: destroyed on the thread that made it, inner scopes before outer ones.
class ScopedSeedSource {
 public:
  template <typename Source,
            typename = std::enable_if_t<std::is_base_of_v<SeedSource, Source>>>
  explicit ScopedSeedSource(Source source)
      : ScopedSeedSource(std::unique_ptr<SeedSource>(new Source(std::move(source)))) {}
  ~ScopedSeedSource();

  // Neither copyable nor movable: the thread refers to the installed source until the
  // scope ends.
  ScopedSeedSource(const ScopedSeedSource&) = delete;
  ScopedSeedSource& operator=(const ScopedSeedSource&) = delete;

 private:
  explicit ScopedSeedSource(std::unique_ptr<SeedSource> source);

  std::unique_ptr<SeedSource> source_;
  SeedSource* previous_;
};

// ## Generators

// xoshiro256** with its state drawn from the seed by splitmix64, which mixes every seed
// bit into every state bit: seeds one apart give unrelated draws. Both are fixed
// algorithms and Next is our own, so one seed gives the same draws everywhere; a
// generator costs four words to make, so one per call is cheap.
class Random {
 public:
  // Time-seeded: the seed comes from the calling thread's seed source.
  Random();
  explicit Random(std::uint64_t seed);

  // Not copyable: a copy would repeat the original's draws. Movable.
  Random(const Random&) = delete;
  Random& operator=(const Random&) = delete;
  Random(Random&&) = default;
  Random& operator=(Random&&) = default;

  // A draw uniform over 0 .. n-1, without modulo bias; 0 when n is 1 or less.
  int Next(int n);

 private:
  std::uint64_t next();

  std::uint64_t state_[4];
};

}  // namespace quorlex

#endif  // QUORLEX_RUNTIME_RANDOM_H_

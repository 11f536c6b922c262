/*
 * Forwards to malloc, calloc and realloc; under QUORLEX_FAULT_INJECTION a shared atomic counter
 * numbers the requests first, and those at or past a set threshold get null.
 */
#include "core/heap.h"

#include <cstdlib>

#ifdef QUORLEX_FAULT_INJECTION
#include <atomic>
#endif

namespace quorlex {
namespace heap {

#ifdef QUORLEX_FAULT_INJECTION
namespace {
std::atomic<long> allocations{0};
std::atomic<long> firstFailing{0};

bool mayAllocate() {
  long n = ++allocations;
  long k = firstFailing.load();
  return k == 0 || n < k;
}
}  // namespace

long failFrom(long k) {
  firstFailing = k;
  // Refused requests are counted too. The exchange reads and zeroes in one step, so the next
  // request is number 1.
  return allocations.exchange(0);
}

void* allocate(std::size_t size) { return mayAllocate() ? std::malloc(size) : nullptr; }
void* allocateZeroed(std::size_t count, std::size_t size) {
  return mayAllocate() ? std::calloc(count, size) : nullptr;
}
void* reallocate(void* block, std::size_t size) {
  // A refusal leaves the old block untouched and still the caller's, as a failed realloc does.
  return mayAllocate() ? std::realloc(block, size) : nullptr;
}
#else
void* allocate(std::size_t size) { return std::malloc(size); }
void* allocateZeroed(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* reallocate(void* block, std::size_t size) { return std::realloc(block, size); }
#endif

}  // namespace heap
}  // namespace quorlex

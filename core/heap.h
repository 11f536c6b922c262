// The C-heap calls of the library. Everything the library allocates goes through here, so
// that a test build (QUORLEX_FAULT_INJECTION) can make the k-th allocation fail. Blocks
// are released with free(): callers free what Lookup hands them.
#ifndef QUORLEX_CORE_HEAP_H_
#define QUORLEX_CORE_HEAP_H_

#include <cstddef>

namespace quorlex {
namespace heap {

void* allocate(std::size_t size);                         // malloc
void* allocateZeroed(std::size_t count, std::size_t size);  // calloc
void* reallocate(void* block, std::size_t size);          // realloc

#ifdef QUORLEX_FAULT_INJECTION
// From now on the k-th allocation (counting from 1) fails, and every one after it;
// k = 0 lets every allocation succeed. Returns the number of allocations made since the
// previous call.
long failFrom(long k);
#endif

}  // namespace heap
}  // namespace quorlex

#endif  // QUORLEX_CORE_HEAP_H_

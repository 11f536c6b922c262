// Text read a few bytes at a time as one number, the first byte the lowest on any
// machine, for the tests and hashes that take a word eight bytes at once.
#ifndef QUORLEX_SERVICE_BYTE_LOADS_H_
#define QUORLEX_SERVICE_BYTE_LOADS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quorlex {

// A byte's bit pattern in each of the eight bytes of such a number, and bit 7 of each.
constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kByteHighBits = 0x80 * kEachByte;

// The `bytes` bytes (8, 4 or 1) at `p`.
template <std::size_t bytes>
std::uint64_t loadLittleEndian(const char* p) {
  static_assert(bytes == 8 || bytes == 4 || bytes == 1, "a load of 8, 4 or 1 bytes");
  std::conditional_t<bytes == 8, std::uint64_t, std::conditional_t<bytes == 4, std::uint32_t, std::uint8_t>> value;
  std::memcpy(&value, p, bytes);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  if constexpr (bytes == 8) value = __builtin_bswap64(value);
  if constexpr (bytes == 4) value = __builtin_bswap32(value);
#endif
  return value;
}

// Writes `value` to the eight bytes at `p` as loadLittleEndian<8> reads them.
inline void storeLittleEndian(char* p, std::uint64_t value) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  value = __builtin_bswap64(value);
#endif
  std::memcpy(p, &value, sizeof value);
}

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_BYTE_LOADS_H_

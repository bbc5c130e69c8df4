#pragma once
// Searching text for the first of a few bytes, eight bytes a step in one
// 64-bit word: one portable version for every processor. (Measured against
// a sixteen-byte SSE2 version on the import's rows, the difference stayed
// within the runs' noise; see README.)

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace trelmox::text_detail {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// A high bit in each byte of `word` that is zero. Bytes above a zero byte
// may be flagged too (the borrow runs on), so only the lowest flag is exact.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kEveryByte) & ~word & kHighBits; }

// Flags for each byte of `word` that is one of `Bytes`; the lowest is exact.
template <char... Bytes>
constexpr std::uint64_t MatchingBytes(std::uint64_t word) {
  return (ZeroBytes(word ^ (kEveryByte * static_cast<unsigned char>(Bytes))) | ...);
}

// The index of the first byte of [text, text + size) that is one of `Bytes`,
// or `size` when none is; `*zero`, when given, becomes true when a NUL byte
// may lie before that place (it may also lie just after it: look again).
template <char... Bytes>
std::size_t FirstOf(const char* text, std::size_t size, bool* zero = nullptr) {
  std::size_t done = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t zeros = 0;
    for (; size - done >= sizeof(std::uint64_t); done += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, text + done, sizeof word);
      zeros |= ZeroBytes(word);
      const std::uint64_t found = MatchingBytes<Bytes...>(word);
      if (found != 0) {
        if (zero != nullptr && zeros != 0) *zero = true;
        return done + static_cast<std::size_t>(std::countr_zero(found)) / 8;
      }
    }
    if (zero != nullptr && zeros != 0) *zero = true;
  }
  for (; done != size; ++done) {
    const char c = text[done];
    if (zero != nullptr && c == '\0') *zero = true;
    if (((c == Bytes) || ...)) return done;
  }
  return size;
}

}  // namespace trelmox::text_detail

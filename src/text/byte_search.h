#pragma once
// Searching text for the first of a few bytes, for the line reader and the
// row writer: sixteen bytes a step where the processor has SSE2, eight a step
// in one 64-bit word elsewhere. What the vector path gains is measured in
// docs/DEVELOPING.md ("The row loop's searches").

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>  // the compiler's vector operations, no system header
#endif

namespace trelmox::text_detail {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// A high bit in each byte of `word` that is zero. Bytes above a zero byte
// may be flagged too (the borrow runs on), so only the lowest flag is exact.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return (word - kEveryByte) & ~word & kHighBits;
}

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
#ifdef __SSE2__
  {
    // A lane set for each NUL byte of the blocks looked at.
    __m128i zeros = _mm_setzero_si128();
    for (; size - done >= 16; done += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
      zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(block, _mm_setzero_si128()));
      __m128i found = _mm_setzero_si128();
      ((found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
      if (mask != 0) {
        if (zero != nullptr && _mm_movemask_epi8(zeros) != 0) *zero = true;
        return done + static_cast<std::size_t>(std::countr_zero(mask));
      }
    }
    if (zero != nullptr && _mm_movemask_epi8(zeros) != 0) *zero = true;
  }
#endif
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

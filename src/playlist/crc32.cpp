// The run-time CRC-32 path. On x86 processors with a carry-less multiply the
// input is folded 64 bytes per step: a 128-bit block B followed by D more
// bits of input contributes B(x) * x^D to the message polynomial, and that
// product may be replaced by anything congruent to it modulo the polynomial.
// Splitting B into 64-bit halves, each half times (x^n mod P) is a product
// of at most 96 bits that is simply XORed into the block D bits later. What
// is left at the end (one block and a short tail) goes through the tables.
// Everywhere else the tables do all the work.

#include "playlist/crc32.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TRELMOX_CRC32_FOLDING 1
#include <immintrin.h>
#else
#define TRELMOX_CRC32_FOLDING 0
#endif

namespace trelmox::crc32_detail {
namespace {

#if TRELMOX_CRC32_FOLDING

// Below this many bytes the setup of the folding path costs more than it saves.
constexpr std::size_t kMinFoldingSize = 128;

// x^n mod P, with bit d standing for x^d.
constexpr std::uint32_t PowerOfXModP(unsigned n) {
  constexpr std::uint64_t kPolynomial = 0x104C11DB7u;
  std::uint64_t value = 1;
  for (unsigned i = 0; i < n; ++i) {
    value <<= 1;
    if ((value >> 32) != 0) value ^= kPolynomial;
  }
  return static_cast<std::uint32_t>(value);
}

// A polynomial of degree below 32 in the bit order the multiplies need: in
// reflected order (the first input bit is the highest power), x^d at bit
// 32 - d. The product of a 64-bit input half (x^(63 - i) at bit i) and such
// a constant then lands in the 128-bit block order (x^(127 - k) at bit k)
// multiplied by x^32 more, which the exponents below take into account.
constexpr std::uint64_t InMultiplyOrder(std::uint32_t polynomial) {
  std::uint64_t reflected = 0;
  for (unsigned d = 0; d < 32; ++d) {
    if (((polynomial >> d) & 1u) != 0) reflected |= std::uint64_t{1} << (32 - d);
  }
  return reflected;
}

// The two multipliers that move a block `bits` further on: its first half
// (the higher powers, in the register's low lane) stands 64 bits above its
// second half.
struct FoldMultipliers {
  std::uint64_t firstHalf;
  std::uint64_t secondHalf;
};

constexpr FoldMultipliers MultipliersFor(unsigned bits) {
  return {InMultiplyOrder(PowerOfXModP(bits + 64 - 32)), InMultiplyOrder(PowerOfXModP(bits - 32))};
}

constexpr FoldMultipliers kFour = MultipliersFor(4 * 128);  // four blocks on
constexpr FoldMultipliers kOne = MultipliersFor(128);       // the next block

__attribute__((target("sse2,pclmul"))) __m128i Multipliers(FoldMultipliers m) {
  return _mm_set_epi64x(static_cast<long long>(m.secondHalf), static_cast<long long>(m.firstHalf));
}

__attribute__((target("sse2,pclmul"))) __m128i Load(const std::uint8_t* data) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
}

// `block` moved on by the distance of `multipliers`, added to `next`.
__attribute__((target("sse2,pclmul"))) __m128i Fold(__m128i block, __m128i multipliers,
                                                     __m128i next) {
  const __m128i first = _mm_clmulepi64_si128(block, multipliers, 0x00);
  const __m128i second = _mm_clmulepi64_si128(block, multipliers, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

// At least kMinFoldingSize bytes.
__attribute__((target("sse2,pclmul"))) std::uint32_t FoldLongInput(std::uint32_t crc,
                                                                    const std::uint8_t* data,
                                                                    std::size_t size) {
  // The register's bits stand for the input's first 32 bits: XORed into
  // them, the rest of the work starts from a zero register.
  __m128i b0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i b1 = Load(data + 16);
  __m128i b2 = Load(data + 32);
  __m128i b3 = Load(data + 48);
  data += 64;
  size -= 64;
  const __m128i four = Multipliers(kFour);
  while (size >= 64) {
    b0 = Fold(b0, four, Load(data));
    b1 = Fold(b1, four, Load(data + 16));
    b2 = Fold(b2, four, Load(data + 32));
    b3 = Fold(b3, four, Load(data + 48));
    data += 64;
    size -= 64;
  }
  // The four blocks into one, then the whole blocks left; the last block
  // and the tail go through the tables.
  const __m128i one = Multipliers(kOne);
  __m128i block = Fold(Fold(Fold(b0, one, b1), one, b2), one, b3);
  while (size >= 16) {
    block = Fold(block, one, Load(data));
    data += 16;
    size -= 16;
  }
  alignas(16) std::uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), block);
  return UpdateWithTables(UpdateWithTables(0, last, sizeof last), data, size);
}

#endif  // TRELMOX_CRC32_FOLDING

}  // namespace

bool CanFold() {
#if TRELMOX_CRC32_FOLDING
  return __builtin_cpu_supports("pclmul") != 0;
#else
  return false;
#endif
}

std::uint32_t UpdateAtRunTime(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
#if TRELMOX_CRC32_FOLDING
  // Asked once: the processor does not change.
  static const bool fold = CanFold();
  if (fold && size >= kMinFoldingSize) return FoldLongInput(crc, data, size);
#endif
  return UpdateWithTables(crc, data, size);
}

}  // namespace trelmox::crc32_detail

namespace trelmox {
namespace {

// Checksums as polynomials over GF(2) modulo the CRC's own, in its
// reflected order: the top bit holds the coefficient of x^0.
constexpr std::uint32_t kOne = 0x80000000u;

// a times b, modulo the polynomial: b is multiplied by x once for each of
// a's coefficients, from x^0 up.
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1u) != 0 ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return product;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) {
  // Appending n bytes multiplies the first piece's checksum by x^(8n); the
  // power is built by squaring, x^8 first.
  std::uint32_t power = kOne;
  std::uint32_t square = kOne >> 8;
  for (; secondSize != 0; secondSize >>= 1) {
    if ((secondSize & 1u) != 0) power = MultiplyModulo(power, square);
    square = MultiplyModulo(square, square);
  }
  return MultiplyModulo(power, first) ^ second;
}

}  // namespace trelmox

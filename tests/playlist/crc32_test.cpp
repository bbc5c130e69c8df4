#include "playlist/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace trelmox {
namespace {

constexpr std::uint32_t ChecksumOf(const char* text, std::size_t size) {
  std::uint8_t bytes[16] = {};
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
  return ~crc32_detail::UpdateWithTables(0xFFFFFFFFu, bytes, size);
}

// The catalogued check value of this CRC, reached at compile time: the
// tables need nothing at start-up.
static_assert(ChecksumOf("123456789", 9) == 0xCBF43926u);

// One bit at a time, straight from the polynomial.
std::uint32_t BitwiseCrc(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32Test, AnySplitOfTheInputGivesTheBitwiseResult) {
  std::vector<std::uint8_t> bytes(301);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  const std::uint32_t expected = BitwiseCrc(bytes);
  // Splits at every point cover each alignment of the eight-byte steps and
  // the byte-wise tail.
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    Crc32 crc;
    crc.Update(bytes.data(), split);
    crc.Update(bytes.data() + split, bytes.size() - split);
    ASSERT_EQ(crc.value(), expected) << "split at " << split;
  }
  Crc32 empty;
  EXPECT_EQ(empty.value(), 0u);
}

// The checksum of a whole from its two pieces' checksums, at every split,
// an empty piece on either side included.
TEST(Crc32Test, CombiningTwoPiecesGivesTheWhole) {
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::uint32_t whole = BitwiseCrc(bytes);
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    Crc32 first;
    first.Update(bytes.data(), split);
    Crc32 second;
    second.Update(bytes.data() + split, bytes.size() - split);
    ASSERT_EQ(Crc32Combine(first.value(), second.value(), bytes.size() - split), whole)
        << "split at " << split;
  }
}

// The folding against the tables, where this processor has it: every
// length across its threshold and step sizes, each start alignment, and
// registers other than the initial one.
TEST(Crc32Test, FoldingMatchesTheTables) {
  if (!crc32_detail::CanFold()) GTEST_SKIP() << "this processor sums through the tables";
  std::vector<std::uint8_t> bytes(2048 + 32);
  std::uint32_t state = 99;
  for (std::uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  for (const std::uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u}) {
    for (std::size_t offset = 0; offset < 32; offset += (offset < 16 ? 1 : 5)) {
      for (std::size_t size = 0; size <= 2048; size += (size < 600 ? 1 : 61)) {
        const std::uint8_t* data = bytes.data() + offset;
        const std::uint32_t expected = crc32_detail::UpdateWithTables(start, data, size);
        ASSERT_EQ(crc32_detail::UpdateAtRunTime(start, data, size), expected)
            << "size " << size << ", offset " << offset << ", start " << start;
      }
    }
  }
}

// A long input of zeros and ones against the bit-at-a-time reference, so
// that both paths are tied to the polynomial and not only to each other.
TEST(Crc32Test, LongInputMatchesTheBitwiseResult) {
  std::vector<std::uint8_t> bytes(100000, 0);
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = 0xFF;
  Crc32 crc;
  crc.Update(bytes.data(), bytes.size());
  EXPECT_EQ(crc.value(), BitwiseCrc(bytes));
}

}  // namespace
}  // namespace trelmox

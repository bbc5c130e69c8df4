#pragma once
// CRC-32 as Ethernet, zip and PNG use it: polynomial 0x04C11DB7 in reflected
// form (0xEDB88320), initial value 0xFFFFFFFF, final complement. The tables
// are built by the compiler, so nothing runs at start-up; eight of them let
// the loop take eight bytes per step. At run time, on processors with a
// carry-less multiply, long inputs take the folding path in crc32.cpp, which
// keeps a large playlist's checksum far below the cost of reading it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace trelmox {

namespace crc32_detail {

using Table = std::array<std::uint32_t, 256>;

constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    tables[0][byte] = crc;
  }
  // tables[k][b]: the effect of byte b followed by k zero bytes.
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t previous = tables[k - 1][byte];
      tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFFu];
    }
  }
  return tables;
}

inline constexpr std::array<Table, 8> kTables = MakeTables();

// The register after `size` more bytes, eight at a time through the tables.
// The register holds the running value before the final complement.
constexpr std::uint32_t UpdateWithTables(std::uint32_t crc, const std::uint8_t* data,
                                         std::size_t size) {
  const auto& t = kTables;
  while (size >= 8) {
    const std::uint32_t low = crc ^ (std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                     std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
    crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^
          t[4][low >> 24] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    size -= 8;
  }
  for (; size > 0; --size, ++data) crc = (crc >> 8) ^ t[0][(crc ^ *data) & 0xFFu];
  return crc;
}

// The same as UpdateWithTables, by the fastest way this processor has: by
// folding where CanFold() and the input is long enough for it to pay.
std::uint32_t UpdateAtRunTime(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// True when this processor has a carry-less multiply to fold with.
bool CanFold();

}  // namespace crc32_detail

// A running checksum: feed the bytes in any number of pieces, then read value().
class Crc32 {
 public:
  void Update(const std::uint8_t* data, std::size_t size) {
    state_ = crc32_detail::UpdateAtRunTime(state_, data, size);
  }

  constexpr std::uint32_t value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

// The checksum of two pieces one after the other, from each piece's own
// checksum and the second's size: a file whose start is written last (its
// header) is summed without being read back.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);

}  // namespace trelmox

#pragma once
// A fixed-capacity unsigned big integer, just enough to compare a decimal
// text exactly with a value halfway between two floats.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace trelmox::text_detail {

class BigUnsigned {
 public:
  // 1,536 bits. The speed reader's operands stay below 2^950 (see
  // speed_parse.cpp); the rest is margin.
  static constexpr std::size_t kLimbs = 48;

  explicit BigUnsigned(std::uint64_t value) {
    while (value != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(value);
      value >>= 32;
    }
  }

  // *this = *this * factor + addend.
  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) Push(static_cast<std::uint32_t>(carry));
  }

  void MultiplyByPowerOf5(std::uint32_t exponent) {
    constexpr std::uint32_t kFiveTo13 = 1220703125;  // the largest power of 5 below 2^32
    for (; exponent >= 13; exponent -= 13) MultiplyAdd(kFiveTo13, 0);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    MultiplyAdd(rest, 0);
  }

  void ShiftLeft(std::uint32_t bits) {
    if (size_ == 0) return;
    const std::size_t whole = bits / 32;
    const std::uint32_t part = bits % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::size_t i = 0; i < size_; ++i) {
        const std::uint32_t limb = limbs_[i];
        limbs_[i] = (limb << part) | carry;
        carry = limb >> (32 - part);
      }
      if (carry != 0) Push(carry);
    }
    if (whole != 0) {
      assert(size_ + whole <= kLimbs);
      if (size_ + whole > kLimbs) return;
      for (std::size_t i = size_; i-- > 0;) limbs_[i + whole] = limbs_[i];
      for (std::size_t i = 0; i < whole; ++i) limbs_[i] = 0;
      size_ += whole;
    }
  }

  // Negative, zero or positive as a is below, equal to or above b.
  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (std::size_t i = a.size_; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Push(std::uint32_t limb) {
    // Cannot happen within the stated bounds; never writes past the array.
    assert(size_ < kLimbs);
    if (size_ < kLimbs) limbs_[size_++] = limb;
  }

  // Least significant first; no zero limb above the highest set one.
  std::array<std::uint32_t, kLimbs> limbs_ = {};
  std::size_t size_ = 0;
};

}  // namespace trelmox::text_detail

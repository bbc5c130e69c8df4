#pragma once
// The vocabulary shared by the text side and the playlist side.

#include <cstdint>

namespace trelmox {

enum class SizeMode : std::int32_t {
  Maximized = 0,
  FullScreen = 1,
  ThreeQuarterScreen = 2,
  HalfScreen = 3,
  QuarterScreen = 4,
  Original = 5,
  DoubleOriginal = 6,
};

enum class ScreenStyle : std::int32_t {
  Monitor = 0,
  Desktop = 1,
};

}  // namespace trelmox

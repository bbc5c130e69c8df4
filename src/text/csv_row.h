#pragma once
// One playlist entry in the form of a text row, and the words of its columns.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "playlist/playlist_types.h"

namespace trelmox {

struct CsvRow {
  std::string fileName;  // narrow, in the ANSI code page
  std::int32_t loops = 0;
  SizeMode sizeMode = SizeMode::Maximized;
  bool bounce = false;
  std::int32_t volume = 0;
  ScreenStyle style = ScreenStyle::Monitor;
  float speed = 0.0f;
};

// The longest word SizeWord and StyleWord give.
inline constexpr std::size_t kMaxColumnWord = 15;

// The word of the Size column for a size value; "unknown" outside 0 to 6.
std::string_view SizeWord(std::int32_t size);
// The word of the Style column; "unknown" for values other than 0 and 1.
std::string_view StyleWord(std::int32_t style);

}  // namespace trelmox

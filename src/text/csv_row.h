#pragma once
// One playlist entry in the form of a text row, and the words of its columns.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "playlist/playlist_types.h"

namespace trelmox {

// A size the playlist holds but none of the seven words names: written
// "unknown", which no reading gives back.
inline constexpr SizeMode kUnknownSize = static_cast<SizeMode>(-1);

struct CsvRow {
  std::string fileName;  // narrow, in the ANSI code page
  std::int32_t loops = 0;
  SizeMode sizeMode = SizeMode::Maximized;  // or kUnknownSize, on writing only
  bool bounce = false;
  std::int32_t volume = 0;
  ScreenStyle style = ScreenStyle::Monitor;
  float speed = 0.0f;
};

// The longest word SizeWord and StyleWord give.
inline constexpr std::size_t kLongestColumnWord = 15;

// The word of the Size column; "unknown" for kUnknownSize and any other value
// outside the seven sizes.
std::string_view SizeWord(SizeMode size);
// The word of the Style column.
std::string_view StyleWord(ScreenStyle style);

}  // namespace trelmox

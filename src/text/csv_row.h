#pragma once
// One playlist entry in the form of a text row, and the words of its columns.

#include <cstddef>
#include <cstdint>
#include <iterator>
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

// The words of the Size column, indexed by SizeMode value.
inline constexpr std::string_view kSizeWords[] = {
    "Maximized", "Full Screen", "3/4 Screen", "1/2 Screen",
    "1/4 Screen", "Original",   "Double Original",
};

// The word of the Size column; "unknown" for kUnknownSize and any other value
// outside the seven sizes.
constexpr std::string_view SizeWord(SizeMode size) {
  const auto index = static_cast<std::int32_t>(size);
  if (index < 0 || index >= static_cast<std::int32_t>(std::size(kSizeWords))) return "unknown";
  return kSizeWords[index];
}

// The word of the Style column.
constexpr std::string_view StyleWord(ScreenStyle style) {
  return style == ScreenStyle::Desktop ? "Desktop" : "Monitor";
}

// The writer's line buffer counts on kLongestColumnWord.
constexpr bool ColumnWordsFit() {
  for (const std::string_view word : kSizeWords) {
    if (word.size() > kLongestColumnWord) return false;
  }
  return SizeWord(kUnknownSize).size() <= kLongestColumnWord &&
         StyleWord(ScreenStyle::Monitor).size() <= kLongestColumnWord &&
         StyleWord(ScreenStyle::Desktop).size() <= kLongestColumnWord;
}
static_assert(ColumnWordsFit());

}  // namespace trelmox

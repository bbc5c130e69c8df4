#pragma once
// One playlist entry in the form of a text row, and the names and words of
// its columns. The row has types of its own: the text side knows its words,
// not how a playlist stores what they mean.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace trelmox {

// The sizes the Size column names, in the order of their words.
enum class RowSize : std::int32_t {
  Maximized,
  FullScreen,
  ThreeQuarterScreen,
  HalfScreen,
  QuarterScreen,
  Original,
  DoubleOriginal,
  // A size the playlist holds but none of the words names: written
  // "unknown", which no reading gives back.
  Unknown,
};

enum class RowStyle : std::int32_t { Monitor, Desktop };

struct CsvRow {
  // The name as its field gives it (a quoted field's pairs of double quotes
  // made one), in the file's encoding: UTF-8 or the ANSI code page.
  std::string fileName;
  std::int32_t loops = 0;
  RowSize sizeMode = RowSize::Maximized;  // never Unknown from a reading
  bool bounce = false;
  std::int32_t volume = 0;
  RowStyle style = RowStyle::Monitor;
  float speed = 0.0f;
};

// The columns in the order the header names them.
inline constexpr std::array<std::string_view, 7> kColumnNames = {
    "File", "Loops", "Size", "Bounce", "Volume %", "Style", "Speed"};

// The words of the Size column, indexed by RowSize value.
inline constexpr std::string_view kSizeWords[] = {
    "Maximized", "Full Screen", "3/4 Screen", "1/2 Screen",
    "1/4 Screen", "Original",   "Double Original",
};

// The word of the Size column; "unknown" for Unknown and any other value
// outside the seven sizes.
constexpr std::string_view SizeWord(RowSize size) {
  const auto index = static_cast<std::int32_t>(size);
  if (index < 0 || index >= static_cast<std::int32_t>(std::size(kSizeWords))) return "unknown";
  return kSizeWords[index];
}

// The word of the Style column.
constexpr std::string_view StyleWord(RowStyle style) {
  return style == RowStyle::Desktop ? "Desktop" : "Monitor";
}

// The longest word SizeWord and StyleWord give, which the writer's line
// buffer counts on.
inline constexpr std::size_t kLongestColumnWord = [] {
  std::size_t longest = std::max({SizeWord(RowSize::Unknown).size(),
                                  StyleWord(RowStyle::Monitor).size(),
                                  StyleWord(RowStyle::Desktop).size()});
  for (const std::string_view word : kSizeWords) longest = std::max(longest, word.size());
  return longest;
}();
static_assert(std::size(kSizeWords) == static_cast<std::size_t>(RowSize::Unknown));

}  // namespace trelmox

/*
 * Maps a size or screen style to the word its column shows, taking the size's word from a table
 * indexed by its value. A compile-time check keeps every word, and "unknown", within
 * kLongestColumnWord.
 */
#include "text/csv_row.h"

#include <array>

namespace trelmox {

namespace {

// Indexed by SizeMode value.
constexpr std::array<std::string_view, 7> kSizeWords = {
    "Maximized", "Full Screen", "3/4 Screen", "1/2 Screen",
    "1/4 Screen", "Original",   "Double Original",
};

constexpr std::string_view kUnknownWord = "unknown";

constexpr bool AllFit(const auto& words) {
  for (const std::string_view word : words) {
    if (word.size() > kLongestColumnWord) return false;
  }
  return true;
}
static_assert(AllFit(kSizeWords) && kUnknownWord.size() <= kLongestColumnWord);

}  // namespace

std::string_view SizeWord(SizeMode size) {
  const auto index = static_cast<std::int32_t>(size);
  // A value outside the table's seven entries, whether negative or past the end, gives "unknown"
  // instead of reading beyond the array.
  if (index < 0 || static_cast<std::size_t>(index) >= kSizeWords.size()) return kUnknownWord;
  return kSizeWords[static_cast<std::size_t>(index)];
}

std::string_view StyleWord(ScreenStyle style) {
  return style == ScreenStyle::Desktop ? "Desktop" : "Monitor";
}

}  // namespace trelmox

#include "text/csv_row.h"

#include <array>

namespace trelmox {

namespace {

// Indexed by SizeMode value.
constexpr std::array<std::string_view, 7> kSizeWords = {
    "Maximized", "Full Screen", "3/4 Screen", "1/2 Screen",
    "1/4 Screen", "Original",   "Double Original",
};

// Indexed by ScreenStyle value.
constexpr std::array<std::string_view, 2> kStyleWords = {"Monitor", "Desktop"};

constexpr std::string_view kUnknownWord = "unknown";

constexpr bool AllFit(const auto& words) {
  for (const std::string_view word : words) {
    if (word.size() > kMaxColumnWord) return false;
  }
  return true;
}
static_assert(AllFit(kSizeWords) && AllFit(kStyleWords) && kUnknownWord.size() <= kMaxColumnWord);

}  // namespace

std::string_view SizeWord(std::int32_t size) {
  if (size < 0 || static_cast<std::size_t>(size) >= kSizeWords.size()) return kUnknownWord;
  return kSizeWords[static_cast<std::size_t>(size)];
}

std::string_view StyleWord(std::int32_t style) {
  if (style < 0 || static_cast<std::size_t>(style) >= kStyleWords.size()) return kUnknownWord;
  return kStyleWords[static_cast<std::size_t>(style)];
}

}  // namespace trelmox

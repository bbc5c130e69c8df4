// Narrow-string helpers for POSIX, where the narrow encoding is UTF-8.

#include "platform/strings.h"

namespace trelmox::platform {
namespace {

// Folds A-Z to a-z; every other byte stays itself.
unsigned FoldCase(char c) {
  const unsigned byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned left = FoldCase(a[i]);
    const unsigned right = FoldCase(b[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (FoldCase(a[0]) != FoldCase(b[0])) return false;
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// In UTF-8 every byte of a multibyte character is 0x80 or above, so a '.'
// byte is always a whole character.
std::size_t FindLastDot(std::string_view path) { return path.rfind('.'); }

}  // namespace trelmox::platform

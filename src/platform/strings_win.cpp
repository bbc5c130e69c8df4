// Narrow-string helpers for Windows: the user's locale compares, and the
// runtime's multibyte search (by the ANSI code page, which the runtime sets
// as its multibyte code page at start-up) finds the last dot.
//
// Both system calls take NUL-terminated strings, so they work on copies; text
// after an embedded NUL is not seen (no command-line argument has one).

#include "platform/strings.h"

#include <windows.h>
#include <mbstring.h>

#include <string>

namespace trelmox::platform {

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::string first(a);
  const std::string second(b);
  return lstrcmpiA(first.c_str(), second.c_str());
}

// The locale's comparison may take strings of different lengths as equal
// (it ignores some characters), so equality is its answer alone.
bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

std::size_t FindLastDot(std::string_view path) {
  const std::string copy(path);
  const auto* start = reinterpret_cast<const unsigned char*>(copy.c_str());
  const unsigned char* dot = _mbsrchr(start, '.');
  if (dot == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(dot - start);
}

}  // namespace trelmox::platform

// Narrow-string helpers for Windows: the user's locale compares.
//
// The system's comparison takes NUL-terminated strings, so it works on
// copies; text after an embedded NUL is not seen (no command-line argument
// has one).

#include "platform/strings.h"

#include <windows.h>

#include <string>

#include "platform/codepage.h"

namespace trelmox::platform {

// The locale's comparison may take strings of different lengths as equal
// (it ignores some characters), so equality is its answer alone.
bool EqualNoCase(std::string_view a, std::string_view b) {
  const std::string first(a);
  const std::string second(b);
  return lstrcmpiA(first.c_str(), second.c_str()) == 0;
}

// Text that is not path text compares by its bytes.
bool EqualPathNoCase(std::string_view a, std::string_view b) {
  WideString first;
  WideString second;
  if (!PathToWide(a, &first) || !PathToWide(b, &second)) return a == b;
  return lstrcmpiW(first.c_str(), second.c_str()) == 0;
}

}  // namespace trelmox::platform

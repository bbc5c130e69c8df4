#pragma once
// Narrow-string helpers whose exact behaviour belongs to the system.

#include <string_view>

namespace trelmox::platform {

// Whether two narrow strings are equal without regard to letter case, as
// the user's locale compares them. On POSIX the letters A-Z and a-z fold to
// each other and every other byte compares as itself.
bool EqualNoCase(std::string_view a, std::string_view b);

// The position of the last "." in `path`, path text (codepage.h), whose
// other characters never hold a "." byte (every byte of a character beyond
// ASCII is 0x80 or above); std::string_view::npos when there is none.
inline std::size_t FindLastDot(std::string_view path) { return path.rfind('.'); }

// EqualNoCase for path text: on Windows the locale compares the UTF-16
// names, whatever the ANSI code page holds.
bool EqualPathNoCase(std::string_view a, std::string_view b);

}  // namespace trelmox::platform

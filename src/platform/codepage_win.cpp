// ANSI code page <-> UTF-16 through the system's own conversion, with the
// ANSI code page and no flags: a character with no narrow form becomes the
// code page's default character, and bytes that form no character become
// whatever the system makes of them.

#include "platform/codepage.h"

#include <windows.h>

#include <climits>

namespace trelmox::platform {

// Both conversions pass explicit lengths, so embedded NULs go through like any
// other character. An empty input is answered here: the system treats a zero
// length as an error.

bool AnsiToWide(std::string_view narrow, WideString* wide) {
  wide->clear();
  if (narrow.empty()) return true;
  if (narrow.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int length = static_cast<int>(narrow.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  wide->resize(static_cast<std::size_t>(needed));
  if (MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, wide->data(), needed) != needed) {
    wide->clear();
    return false;
  }
  return true;
}

bool WideToAnsi(WideStringView wide, std::string* narrow) {
  narrow->clear();
  if (wide.empty()) return true;
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int length = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  narrow->resize(static_cast<std::size_t>(needed));
  if (WideCharToMultiByte(CP_ACP, 0, wide.data(), length, narrow->data(), needed, nullptr,
                          nullptr) != needed) {
    narrow->clear();
    return false;
  }
  return true;
}

// The system's UTF-8 conversion with no flags: an unpaired surrogate becomes
// U+FFFD, as in any UTF-8 text the system writes.
bool WideToUtf8(WideStringView wide, std::string* utf8) {
  utf8->clear();
  if (wide.empty()) return true;
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int length = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  utf8->resize(static_cast<std::size_t>(needed));
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8->data(), needed, nullptr,
                          nullptr) != needed) {
    utf8->clear();
    return false;
  }
  return true;
}

bool AnsiCodePageIsUtf8() { return GetACP() == CP_UTF8; }

}  // namespace trelmox::platform

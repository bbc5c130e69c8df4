// ANSI code page <-> UTF-16 through the system's own conversion, with the
// ANSI code page and no flags: a character with no narrow form becomes the
// code page's default character, and bytes that form no character become
// whatever the system makes of them.

#include "platform/codepage.h"

#include <windows.h>

#include <climits>

#include "platform/utf8.h"
#include "platform/wtf8.h"

namespace trelmox::platform {
namespace {

// Both conversions pass explicit lengths, so embedded NULs go through like
// any other character. An empty input is answered here: the system treats a
// zero length as an error. `convert(out, room)` is the system's call, asked
// first for the size and then for the text.
template <typename Text, typename Convert>
bool ConvertWhole(std::size_t inputSize, Text* text, Convert convert) {
  text->clear();
  if (inputSize == 0) return true;
  if (inputSize > static_cast<std::size_t>(INT_MAX)) return false;
  const int needed = convert(nullptr, 0);
  if (needed <= 0) return false;
  text->resize(static_cast<std::size_t>(needed));
  if (convert(text->data(), needed) != needed) {
    text->clear();
    return false;
  }
  return true;
}

bool ToWide(UINT codePage, DWORD flags, std::string_view narrow, WideString* wide) {
  return ConvertWhole(narrow.size(), wide, [&](wchar_t* out, int room) {
    return MultiByteToWideChar(codePage, flags, narrow.data(), static_cast<int>(narrow.size()),
                               out, room);
  });
}

bool FromWide(UINT codePage, WideStringView wide, std::string* narrow) {
  return ConvertWhole(wide.size(), narrow, [&](char* out, int room) {
    return WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out, room,
                               nullptr, nullptr);
  });
}

}  // namespace

bool AnsiToWide(std::string_view narrow, WideString* wide, bool* keptBytes) {
  if (keptBytes != nullptr) *keptBytes = false;
  return ToWide(CP_ACP, 0, narrow, wide);
}

// Bytes that form no UTF-8 character fail the conversion: the system would
// otherwise make each one U+FFFD, losing it without a word.
bool Utf8ToWide(std::string_view utf8, WideString* wide, bool* keptBytes) {
  if (keptBytes != nullptr) *keptBytes = false;
  return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide);
}

bool UnmarkedToWide(std::string_view value, WideString* wide, bool* keptBytes,
                    ValueEncoding* encoding) {
  *encoding = ValueEncoding::kEither;
  if (AnsiCodePageIsUtf8()) return AnsiToWide(value, wide, keptBytes);
  switch (JudgeValueBytes(value)) {
    case ValueBytes::kUtf8:
      *encoding = ValueEncoding::kUtf8;
      return Utf8ToWide(value, wide, keptBytes);
    case ValueBytes::kNotUtf8:
      *encoding = ValueEncoding::kAnsi;
      break;
    case ValueBytes::kAscii:
      break;
  }
  return AnsiToWide(value, wide, keptBytes);
}

std::string UnmarkedToUtf8(std::string_view value) {
  if (AnsiCodePageIsUtf8() || JudgeValueBytes(value) != ValueBytes::kNotUtf8) {
    return std::string(value);
  }
  WideString wide;
  std::string utf8;
  if (!AnsiToWide(value, &wide) || !WideToUtf8(wide, &utf8)) return std::string(value);
  return utf8;
}

bool WideToAnsi(WideStringView wide, std::string* narrow) { return FromWide(CP_ACP, wide, narrow); }

// The system's UTF-8 conversion with no flags: an unpaired surrogate becomes
// U+FFFD, as in any UTF-8 text the system writes.
bool WideToUtf8(WideStringView wide, std::string* utf8) { return FromWide(CP_UTF8, wide, utf8); }

bool PathToWide(std::string_view path, WideString* wide) { return WideFromWtf8(path, wide); }

void WideToPath(WideStringView wide, std::string* path) { Wtf8FromWide(wide, path); }

bool AnsiCodePageIsUtf8() { return GetACP() == CP_UTF8; }

// One conversion that refuses best fits and reports the default character: a
// character is then kept exactly when it comes back unchanged. A UTF-8 ANSI
// code page takes no flags, so there the text makes the round trip.
bool AnsiKeepsName(WideStringView wide) {
  if (wide.empty()) return true;
  if (AnsiCodePageIsUtf8()) {
    std::string narrow;
    WideString back;
    return WideToAnsi(wide, &narrow) && AnsiToWide(narrow, &back) && WideStringView(back) == wide;
  }
  // Two bytes a unit are enough for every ANSI code page, the double-byte
  // ones included.
  if (wide.size() > static_cast<std::size_t>(INT_MAX / 2)) return false;
  const int length = static_cast<int>(wide.size());
  std::string narrow(2 * wide.size(), '\0');
  BOOL usedDefault = FALSE;
  const int written =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, narrow.data(),
                          static_cast<int>(narrow.size()), nullptr, &usedDefault);
  return written > 0 && !usedDefault;
}

}  // namespace trelmox::platform

#pragma once
// Conversion between narrow text in the system's ANSI code page and UTF-16.
//
// On POSIX the ANSI code page is UTF-8, the system's narrow encoding. The trip
// narrow -> UTF-16 -> narrow gives back every byte string unchanged: a byte
// (0x80..0xFF) that is not part of valid UTF-8 becomes U+DC00 + byte (one of
// U+DC80..U+DCFF) on the way in and the same byte on the way out, so any file
// name survives.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>  // the compiler's vector operations, no system header
#endif

#include "platform/wide_char.h"

namespace trelmox::platform {

// Narrow (ANSI code page) to UTF-16, replacing `*wide`. False only when the
// system cannot convert (never on POSIX). `*keptBytes`, when asked for, tells
// whether bytes that are no UTF-8 character were kept as escapes (only on
// POSIX: the system's conversions keep none).
bool AnsiToWide(std::string_view narrow, WideString* wide, bool* keptBytes = nullptr);

// UTF-8 to UTF-16, replacing `*wide`, whatever the ANSI code page: for text
// that says it is UTF-8 (a byte-order mark). On POSIX it is AnsiToWide, bytes
// that are not UTF-8 escaped as there. On Windows bytes that are not UTF-8
// fail the conversion rather than becoming U+FFFD.
bool Utf8ToWide(std::string_view utf8, WideString* wide, bool* keptBytes = nullptr);

// Which encoding UnmarkedToWide read a value in.
enum class ValueEncoding {
  kEither,  // ASCII, or the ANSI code page is UTF-8: nothing to choose
  kUtf8,
  kAnsi,
};

// A value of a text that does not say its encoding (no byte-order mark) to
// UTF-16, replacing `*wide`, each value on its own: where the ANSI code page
// is not UTF-8 (only on Windows), a value that is UTF-8 beyond ASCII
// (utf8.h) is read as UTF-8 and any other in the ANSI code page;
// elsewhere this is AnsiToWide. `*encoding` says which was taken. False
// only when the system cannot convert.
bool UnmarkedToWide(std::string_view value, WideString* wide, bool* keptBytes,
                    ValueEncoding* encoding);

// A value of such a text in UTF-8, read as UnmarkedToWide reads it: for a
// message, which is UTF-8 throughout whatever the encodings of the values
// it quotes. Bytes that no encoding gives a character stay as they are.
std::string UnmarkedToUtf8(std::string_view value);

// UTF-16 to narrow (ANSI code page), replacing `*narrow`. A character with no
// narrow form becomes the code page's default character; on POSIX an unpaired
// surrogate that did not come from AnsiToWide's escapes becomes U+FFFD, and so
// does an escape whose byte would lead a character with the bytes of the
// escapes after it (AnsiToWide never makes such a run).
// False only when the system cannot convert (never on POSIX).
bool WideToAnsi(WideStringView wide, std::string* narrow);

// The number of units before the terminating NUL of `text`, four units a
// step, each tested as it is: nothing past the terminator is read. The
// portable twin of WideLength's vector path.
inline std::size_t WideLengthByUnits(const WideChar* text) {
  const WideChar* unit = text;
  for (;; unit += 4) {
    if (unit[0] == 0) return static_cast<std::size_t>(unit - text);
    if (unit[1] == 0) return static_cast<std::size_t>(unit - text) + 1;
    if (unit[2] == 0) return static_cast<std::size_t>(unit - text) + 2;
    if (unit[3] == 0) return static_cast<std::size_t>(unit - text) + 3;
  }
}

#ifdef __SSE2__
// The number of units before the terminating NUL of `text`: one unit at a
// time up to a 16-byte boundary, then eight units a step in a vector
// register. An aligned 16-byte block never reaches into another page, so the
// block that holds the terminator can be read whole although its bytes past
// the terminator may lie outside the string; the address sanitizer, which
// would take that for an overflow, does not watch this function.
// Pays: 100,000 benchmark names take 29.1 M instructions to add here, 38.5 M by units.
__attribute__((no_sanitize_address)) inline std::size_t WideLength(const WideChar* text) {
  const WideChar* unit = text;
  for (; reinterpret_cast<std::uintptr_t>(unit) % 16 != 0; ++unit) {
    if (*unit == 0) return static_cast<std::size_t>(unit - text);
  }
  const __m128i zero = _mm_setzero_si128();
  for (;; unit += 8) {
    const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(unit));
    // Two bits for each unit that is zero.
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)));
    if (zeros != 0) {
      return static_cast<std::size_t>(unit - text) +
             static_cast<std::size_t>(std::countr_zero(zeros)) / 2;
    }
  }
}
#else
inline std::size_t WideLength(const WideChar* text) { return WideLengthByUnits(text); }
#endif

// UTF-16 to UTF-8, replacing `*utf8`: for text that says it is UTF-8 (it
// begins with a byte-order mark), whatever the ANSI code page. On POSIX this
// is WideToAnsi, whose escapes give back the bytes they stand for; on Windows
// an unpaired surrogate becomes U+FFFD. False only when the system cannot
// convert (never on POSIX).
bool WideToUtf8(WideStringView wide, std::string* utf8);

// Path text: how the tool carries a file name from the command line to the
// system. On POSIX the system's own bytes; on Windows the UTF-16 name in the
// form of wtf8.h (UTF-8 for every name that is well formed), so that any
// name the system can give survives. A path is UTF-16 only on its way to
// the system and to the playlist component.
//
// Path text to UTF-16, replacing `*wide`: on POSIX AnsiToWide; on Windows
// false when `path` is not of that form.
bool PathToWide(std::string_view path, WideString* wide);

// UTF-16 to path text, replacing `*path`: on POSIX WideToAnsi; on Windows
// every unit kept. Never fails.
void WideToPath(WideStringView wide, std::string* path);

// True when the ANSI code page is UTF-8: always on POSIX, and on Windows where
// the system is set so. Text in the ANSI code page then holds every name as
// well as UTF-8 would, and no name needs AnsiKeepsName.
bool AnsiCodePageIsUtf8();

// True when `wide` converts to the ANSI code page and back unchanged: no
// character became the code page's default character ("?") or a best-fit
// look-alike ("a" for U+0101, a with macron).
bool AnsiKeepsName(WideStringView wide);

}  // namespace trelmox::platform

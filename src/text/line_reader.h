#pragma once
// Splitting a text stream into lines as the import reads them: lines of at
// most 999 bytes, each end decided by the line ends the file uses.

#include <cstddef>
#include <string_view>

#include "platform/stream/text_stream.h"

namespace trelmox {

// Longest line the reader accepts, in bytes, its line end not counted.
inline constexpr std::size_t kMaxLineLength = 999;

// What ends a line. A line feed, CR LF and CR CR LF (Python's csv writer on
// a text-mode Windows file) always do. The first line end of a line with
// content decides the rest: when it is a CR alone (classic Mac programs),
// every lone CR ends a line; when it is LF CR, LF CR ends every line;
// otherwise a lone CR is a byte of its line. A lone CR that a line feed
// follows within the longest line is a byte of its line (a CR in a quoted
// name), and one on a blank line ends that line: neither decides.
enum class LineEnds {
  kUndecided,   // no line end met yet
  kLineFeed,    // a lone CR stays in its line
  kLoneCrToo,   // a lone CR ends a line
  kLineFeedCr,  // a CR right after a line feed belongs to that line end
};

enum class LineKind {
  kLine,     // a line of at most 999 bytes, possibly empty; its end consumed
  // 1,000 bytes or more before its end, judged at its 1,000th byte: nothing
  // is consumed and nothing after it read, since the reading ends there.
  kTooLong,
  kEnd,      // nothing left: the end of the input, a byte 0x1A or a read error
};

struct LineRead {
  LineKind kind = LineKind::kEnd;
  std::string_view raw;   // the line's bytes (kTooLong: its first 999)
  std::string_view text;  // raw up to its first NUL byte
  // A byte 0x1A ended the input right after this line (or, for kEnd, at the
  // read position). The stream stands on that byte.
  bool endMark = false;

  // True when the line holds nothing but spaces, tabs, CRs and commas: a
  // blank line, or the empty row spreadsheets write.
  bool IsBlank() const;
};

// Reads one line; `*ends` says what ends it, as LineEnds tells. The views
// point into the stream's buffer and stay valid until it is read again.
LineRead ReadLineFrom(platform::TextReader& in, LineEnds* ends);

// Reads on past the byte 0x1A the stream stands on, up to the first byte
// that is not a blank, a comma, a line end or another 0x1A, and no further:
// true when no such byte comes before the end of the input (an editor's end
// mark, padding and all), false when one does or a read fails.
bool NothingFollowsEndMark(platform::TextReader& in);

}  // namespace trelmox

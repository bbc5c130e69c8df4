#include "text/line_reader.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "text/byte_search.h"
#include "text/csv_fields.h"

namespace trelmox {

namespace {

constexpr char kEndMark = '\x1a';

// The bytes after a line feed that decide its end: LF CR, unless that CR
// begins a blank line's CR LF or CR CR LF.
constexpr std::size_t kLineEndLookAhead = 3;

void Decide(LineEnds* ends, LineEnds decided) {
  if (*ends == LineEnds::kUndecided) *ends = decided;
}

// Whether a lone CR at `at` ends the line that begins at `line[0]`, before
// the file's line ends are decided. A CR on a line that is blank so far
// ends that blank line and decides nothing; on any other line it is a byte
// of its line when a line feed ends that line within the longest line (a CR
// in a quoted name), and otherwise the file's line end.
bool UndecidedCrEndsLine(std::string_view line, std::size_t at, std::size_t limit, LineEnds* ends) {
  if (std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), IsEmptyFieldByte)) {
    return true;
  }
  const std::string_view rest = line.substr(at + 1, limit - at - 1);
  const std::size_t next = text_detail::FirstOf<'\n', kEndMark>(rest.data(), rest.size());
  if (next < rest.size() && rest[next] == '\n') return false;
  *ends = LineEnds::kLoneCrToo;
  return true;
}

// How many bytes from `line[at]`, a line feed or a CR, make the line's end:
// 0 for a CR that is a byte of its line. The first end that a line with
// content meets decides `*ends`; `limit` bounds the look for a line feed.
std::size_t LineEndLength(std::string_view line, std::size_t at, std::size_t limit,
                          LineEnds* ends) {
  const auto after = [&](std::size_t k) { return at + k < line.size() ? line[at + k] : '\0'; };
  if (line[at] == '\n') {
    const bool blankCrLfNext =
        after(1) == '\r' && (after(2) == '\n' || (after(2) == '\r' && after(3) == '\n'));
    Decide(ends, after(1) == '\r' && !blankCrLfNext ? LineEnds::kLineFeedCr : LineEnds::kLineFeed);
    return *ends == LineEnds::kLineFeedCr && after(1) == '\r' ? 2 : 1;
  }
  if (after(1) == '\n' || (after(1) == '\r' && after(2) == '\n')) {
    Decide(ends, LineEnds::kLineFeed);
    return after(1) == '\n' ? 2 : 3;
  }
  if (*ends == LineEnds::kUndecided) return UndecidedCrEndsLine(line, at, limit, ends) ? 1 : 0;
  return *ends == LineEnds::kLoneCrToo ? 1 : 0;
}

// Where the line that begins at `bytes[0]` ends, looked for before `limit`:
// the place of its line end (its length in `*endLength`) or of a byte 0x1A
// (`*endLength` 0), or `limit` when neither comes first. `*zero` becomes
// true when a NUL byte may come before that place.
std::size_t FindLineEnd(std::string_view bytes, std::size_t limit, LineEnds* ends,
                        std::size_t* endLength, bool* zero) {
  *endLength = 0;
  for (std::size_t at = 0;;) {
    at += text_detail::FirstOf<'\n', '\r', kEndMark>(bytes.data() + at, limit - at, zero);
    if (at == limit || bytes[at] == kEndMark) return at;
    *endLength = LineEndLength(bytes, at, limit, ends);
    if (*endLength > 0) return at;
    ++at;  // a CR that is a byte of its line
  }
}

}  // namespace

bool LineRead::IsBlank() const {
  return kind == LineKind::kLine && std::all_of(raw.begin(), raw.end(), IsBlankLineByte);
}

LineRead ReadLineFrom(platform::TextReader& in, LineEnds* ends) {
  // The longest line, its end and what decides that end lie in the buffer
  // together, so that a line is always taken where it lies.
  const std::string_view bytes = in.Fill(kMaxLineLength + 1 + kLineEndLookAhead);
  const std::size_t limit = std::min(bytes.size(), kMaxLineLength + 1);
  std::size_t endLength = 0;
  bool zero = false;
  const std::size_t at = FindLineEnd(bytes, limit, ends, &endLength, &zero);
  if (at > kMaxLineLength) {
    // Judged here, at its 1,000th byte: the rest of it is never read.
    const std::string_view raw = bytes.substr(0, kMaxLineLength);
    return {LineKind::kTooLong, raw, raw.substr(0, raw.find('\0')), false};
  }
  // A line cut short by a read error is no line.
  if (in.Failed()) return {};
  const bool endMark = at < bytes.size() && bytes[at] == kEndMark;
  if (at == bytes.size() || endMark) {
    // The end of the input, or a byte 0x1A, which ends it as text-mode files
    // end there: the stream is left on that byte.
    in.Skip(at);
    if (at == 0) return {LineKind::kEnd, {}, {}, endMark};
  } else {
    in.Skip(at + endLength);
  }
  const std::string_view raw = bytes.substr(0, at);
  const std::string_view text = zero ? raw.substr(0, raw.find('\0')) : raw;
  return {LineKind::kLine, raw, text, endMark};
}

bool NothingFollowsEndMark(platform::TextReader& in) {
  in.Skip(1);  // the byte 0x1A
  for (;;) {
    // Whatever is buffered, or one read more: the look stops at the first
    // byte with content, however long the input runs on.
    const std::string_view bytes = in.Fill(1);
    if (bytes.empty()) return !in.Failed();
    const bool blank = std::all_of(bytes.begin(), bytes.end(), [](char c) {
      return IsBlankLineByte(c) || c == '\n' || c == kEndMark;
    });
    if (!blank) return false;
    in.Skip(bytes.size());
  }
}

}  // namespace trelmox

#include "text/line_reader.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "text/byte_search.h"

namespace trelmox {

namespace {

constexpr auto kMaxLine = static_cast<std::size_t>(kMaxLineLength);

constexpr char kEndMark = '\x1a';

// A line's longest end is CR CR LF: the bytes after a CR that decide it.
constexpr std::size_t kLineEndLookAhead = 2;

void Decide(LineEnds* ends, LineEnds decided) {
  if (*ends == LineEnds::kUndecided) *ends = decided;
}

// How many bytes from `bytes[at]`, a line feed or a CR, make the line's end:
// 0 for a CR that is a byte of its line. The first end met decides `*ends`.
std::size_t LineEndLength(std::string_view bytes, std::size_t at, LineEnds* ends) {
  const auto after = [&](std::size_t k) { return at + k < bytes.size() ? bytes[at + k] : '\0'; };
  if (bytes[at] == '\n') {
    Decide(ends, after(1) == '\r' ? LineEnds::kLineFeedCr : LineEnds::kLineFeed);
    return *ends == LineEnds::kLineFeedCr && after(1) == '\r' ? 2 : 1;
  }
  if (after(1) == '\n' || (after(1) == '\r' && after(2) == '\n')) {
    Decide(ends, LineEnds::kLineFeed);
    return after(1) == '\n' ? 2 : 3;
  }
  Decide(ends, LineEnds::kLoneCrToo);
  return *ends == LineEnds::kLoneCrToo ? 1 : 0;
}

// Where the line that runs in `bytes` from `from` ends, looked for before
// `limit`: the place of its line end (its length in `*endLength`) or of a
// byte 0x1A (`*endLength` 0), or `limit` when neither comes first. `*zero`
// becomes true when a NUL byte may come before that place.
std::size_t FindLineEnd(std::string_view bytes, std::size_t from, std::size_t limit, LineEnds* ends,
                        std::size_t* endLength, bool* zero) {
  *endLength = 0;
  for (std::size_t at = from;;) {
    at += text_detail::FirstOf<'\n', '\r', kEndMark>(bytes.data() + at, limit - at, zero);
    if (at == limit || bytes[at] == kEndMark) return at;
    *endLength = LineEndLength(bytes, at, ends);
    if (*endLength > 0) return at;
    ++at;  // a CR that is a byte of its line
  }
}

// Consumes the rest of a line found longer than the limit, up to and with
// its line end, or up to a byte 0x1A (true then) or the end of the input.
bool SkipRestOfLine(platform::TextReader& in, LineEnds* ends) {
  constexpr std::size_t kStep = 4096;
  for (;;) {
    const std::string_view bytes = in.Fill(kStep);
    // Bytes held back for a line end's look-ahead, while more may follow.
    const bool last = bytes.size() < kStep;
    const std::size_t limit = last ? bytes.size() : bytes.size() - kLineEndLookAhead;
    std::size_t endLength = 0;
    const std::size_t at = FindLineEnd(bytes, 0, limit, ends, &endLength, nullptr);
    if (at == limit) {
      in.Skip(limit);
      if (last) return false;
      continue;
    }
    in.Skip(at + endLength);
    return endLength == 0;
  }
}

}  // namespace

bool LineRead::IsBlank() const {
  return kind == LineKind::kLine && std::all_of(raw.begin(), raw.end(), [](char c) {
           return c == ' ' || c == '\t' || c == '\r' || c == ',';
         });
}

LineRead ReadLineFrom(platform::TextReader& in, LineEnds* ends) {
  // The longest line, its end and what decides that end lie in the buffer
  // together, so that a line is always taken where it lies.
  const std::string_view bytes = in.Fill(kMaxLine + 1 + kLineEndLookAhead);
  const std::size_t limit = std::min(bytes.size(), kMaxLine + 1);
  std::size_t endLength = 0;
  bool zero = false;
  const std::size_t at = FindLineEnd(bytes, 0, limit, ends, &endLength, &zero);
  if (at > kMaxLine) {
    in.Skip(kMaxLine);
    LineRead line{LineKind::kTooLong, {}, {}, false};
    line.endMark = SkipRestOfLine(in, ends);
    return line;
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
  const std::string_view text = zero ? raw.substr(0, std::min(raw.size(), raw.find('\0'))) : raw;
  return {LineKind::kLine, raw, text, endMark};
}

}  // namespace trelmox

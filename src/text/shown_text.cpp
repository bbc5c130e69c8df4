#include "text/shown_text.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace trelmox {

namespace {

constexpr std::string_view kLeftOut = "...";

// Characters a message must not show as they are (shown_text.h).
bool IsHidden(char32_t point) {
  return (point >= 0x80 && point <= 0x9F) || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069) || point == 0xFEFF;
}

// One character of the text as a message shows it: `bytes` of the text,
// spelt `shown`, which a reader counts as `width` characters.
struct ShownUnit {
  std::size_t bytes = 1;
  std::string shown;
  std::size_t width = 1;
};

std::string Hex(unsigned value, int digits) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kHex[(value >> shift) & 15u];
  return text;
}

ShownUnit Escaped(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  const auto spelt = [](std::string shown) { return ShownUnit{1, shown, shown.size()}; };
  const char* const named = byte == '\n'   ? "\\n"
                            : byte == '\r' ? "\\r"
                            : byte == '\t' ? "\\t"
                            : byte == '"'  ? "\\\""
                                           : nullptr;
  if (named != nullptr) return spelt(named);
  if (byte < 0x20 || byte == 0x7f) return spelt("\\x" + Hex(byte, 2));
  if (byte < 0x80) return spelt(std::string(1, text[0]));
  char32_t point = 0;
  const std::size_t length = platform::DecodeUtf8Sequence(text, &point);
  if (length == 0) return spelt("\\x" + Hex(byte, 2));
  if (IsHidden(point)) {
    const std::string shown = "\\u" + Hex(static_cast<unsigned>(point), 4);
    return {length, shown, shown.size()};
  }
  return {length, std::string(text.substr(0, length)), 1};
}

std::vector<ShownUnit> Units(std::string_view text) {
  std::vector<ShownUnit> units;
  for (std::size_t at = 0; at < text.size();) {
    units.push_back(Escaped(text.substr(at)));
    at += units.back().bytes;
  }
  return units;
}

// `shown` between quotes, from a value of `bytes` bytes.
std::string Quoted(std::string_view shown, std::size_t bytes, std::size_t limit) {
  bool cut = false;
  std::string quoted(1, '"');
  quoted.append(ShownText(shown, limit, &cut)).append(1, '"');
  if (cut) quoted.append(" (").append(std::to_string(bytes)).append(" bytes)");
  return quoted;
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t limit, bool* cut) {
  // A text far longer than any limit is looked at only at its two ends.
  constexpr std::size_t kEndLooked = 4096;
  std::string_view head = text;
  std::string_view tail;
  if (text.size() > 2 * kEndLooked) {
    head = text.substr(0, kEndLooked);
    tail = text.substr(text.size() - kEndLooked);
  }
  const std::vector<ShownUnit> first = Units(head);
  std::size_t width = 0;
  for (const ShownUnit& unit : first) width += unit.width;
  const bool cutting = !tail.empty() || width > limit;
  if (cut != nullptr) *cut = cutting;
  // Two thirds of the room for the beginning, the rest for the end, which
  // for a path or a file name holds what tells it apart.
  const std::size_t room = limit > kLeftOut.size() ? limit - kLeftOut.size() : 0;
  std::string shown;
  std::size_t used = 0;
  for (const ShownUnit& unit : first) {
    if (cutting && used + unit.width > room * 2 / 3) break;
    used += unit.width;
    shown += unit.shown;
  }
  if (!cutting) return shown;
  shown += kLeftOut;
  // The end starts at a character's first byte.
  std::string_view end = tail.empty() ? text : tail;
  const std::vector<ShownUnit> last = Units(end);
  std::size_t from = last.size();
  for (std::size_t endUsed = 0; from > 0 && endUsed + last[from - 1].width <= room - room * 2 / 3;
       --from) {
    endUsed += last[from - 1].width;
  }
  for (; from < last.size(); ++from) shown += last[from].shown;
  return shown;
}

std::string QuotedText(std::string_view text, std::size_t limit) {
  return Quoted(platform::UnmarkedToUtf8(text), text.size(), limit);
}

std::string QuotedBytes(std::string_view text, std::size_t limit) {
  return Quoted(text, text.size(), limit);
}

}  // namespace trelmox

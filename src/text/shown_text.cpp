#include "text/shown_text.h"

#include <string>

namespace trelmox {

namespace {

constexpr std::string_view kLeftOut = "...";

// How a byte is shown: control characters escaped, every other byte as it
// is (bytes above 0x7F are part of a name in its own code page).
std::string_view Escaped(char c, char (&spelled)[5]) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  switch (c) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7f) {
    spelled[0] = '\\';
    spelled[1] = 'x';
    spelled[2] = kHex[byte >> 4];
    spelled[3] = kHex[byte & 15];
    return {spelled, 4};
  }
  spelled[0] = c;
  return {spelled, 1};
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// The length of the shown form of `text`, stopping once it passes `limit`.
std::size_t ShownLength(std::string_view text, std::size_t limit) {
  std::size_t length = 0;
  char spelled[5];
  for (const char c : text) {
    length += Escaped(c, spelled).size();
    if (length > limit) break;
  }
  return length;
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t limit, bool* cut) {
  const bool cutting = ShownLength(text, limit) > limit;
  if (cut != nullptr) *cut = cutting;
  std::string shown;
  char spelled[5];
  if (!cutting) {
    for (const char c : text) shown += Escaped(c, spelled);
    return shown;
  }
  // Two thirds of the room for the beginning, the rest for the end, which
  // for a path or a file name holds what tells it apart.
  const std::size_t room = limit > kLeftOut.size() ? limit - kLeftOut.size() : 0;
  const std::size_t headRoom = room * 2 / 3;
  const std::size_t tailRoom = room - headRoom;

  std::size_t head = 0;
  for (std::size_t used = 0; head < text.size(); ++head) {
    const std::size_t size = Escaped(text[head], spelled).size();
    if (used + size > headRoom) break;
    used += size;
  }
  // The beginning ends before a character's continuation bytes, the end
  // starts at a character's first byte.
  while (head > 0 && head < text.size() && IsContinuation(text[head])) --head;
  std::size_t tail = text.size();
  for (std::size_t used = 0; tail > head;) {
    const std::size_t size = Escaped(text[tail - 1], spelled).size();
    if (used + size > tailRoom) break;
    used += size;
    --tail;
  }
  while (tail < text.size() && IsContinuation(text[tail])) ++tail;

  for (const char c : text.substr(0, head)) shown += Escaped(c, spelled);
  shown += kLeftOut;
  for (const char c : text.substr(tail)) shown += Escaped(c, spelled);
  return shown;
}

std::string QuotedText(std::string_view text, std::size_t limit) {
  bool cut = false;
  std::string quoted(1, '"');
  quoted.append(ShownText(text, limit, &cut)).append(1, '"');
  if (cut) quoted.append(" (").append(std::to_string(text.size())).append(" bytes)");
  return quoted;
}

}  // namespace trelmox

#pragma once
// A note on what the reading of a text playlist did with lines it did not
// take as written: one for each kind, on the first line of that kind, with
// how many lines it covers.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trelmox {

// "line <n>" and what follows it, ": ..." or " ...": how every note and stop
// names its line.
inline std::string OnLine(std::size_t line, std::string_view said) {
  return "line " + std::to_string(line) + std::string(said);
}

struct LineNote {
  std::size_t line = 0;  // the first line it concerns
  std::string text;      // what it says after "line <n>", as ": ..." or " ..."
  std::size_t count = 0;  // how many lines it concerns

  // Counts a line of this kind; the first one's text is kept.
  template <typename Text>
  void Count(std::size_t at, Text textOf) {
    if (count++ == 0) {
      line = at;
      text = textOf();
    }
  }

  // "line <n><text>", then how many lines, when more than one: inside the
  // text's closing parenthesis when it ends with one, so that no two come
  // in a row.
  std::string Said() const {
    std::string said = OnLine(line, text);
    if (count <= 1) return said;
    const std::string lines = std::to_string(count) + " lines like this)";
    if (said.ends_with(')')) {
      said.back() = ';';
      return said + " " + lines;
    }
    return said + " (" + lines;
  }
};

// Adds `note`, when it counts any line, after the notes on lines before its
// own and on its line.
inline void InsertInLineOrder(std::vector<LineNote>* notes, LineNote note) {
  if (note.count == 0) return;
  const auto after =
      std::upper_bound(notes->begin(), notes->end(), note.line,
                       [](std::size_t line, const LineNote& each) { return line < each.line; });
  notes->insert(after, std::move(note));
}

}  // namespace trelmox

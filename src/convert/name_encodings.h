#pragma once
// Names of a text without a byte-order mark are read each in the encoding
// its bytes show (platform::UnmarkedToWide). A text whose names come in both
// UTF-8 and the ANSI code page was put together from two sources, and one
// of its names may only look like the other encoding: the import says so,
// once, so that the user can check them.

#include <cstddef>
#include <string_view>

#include "platform/codepage.h"
#include "text/line_note.h"

namespace trelmox {

class NameEncodings {
 public:
  // Takes the encoding the name on `line` was read in.
  void Take(std::size_t line, std::string_view name, platform::ValueEncoding encoding);

  // No lines when the names did not mix; otherwise on the first line whose
  // name is in the encoding that came second, counting the lines that are:
  // line 9: File "Café.avi" is in the ANSI code page, but line 2's is UTF-8;
  // each name was read in its own encoding (3 lines like this)
  const LineNote& Note() const { return mixed_; }

 private:
  platform::ValueEncoding first_ = platform::ValueEncoding::kEither;
  std::size_t firstLine_ = 0;
  LineNote mixed_;
};

}  // namespace trelmox

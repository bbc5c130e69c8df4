/*
 * Keeps the first definite encoding a name came in, with its line, and counts every later line
 * whose name came in the other encoding under one note quoting both lines.
 */
#include "convert/name_encodings.h"

#include <string>

#include "text/shown_text.h"

namespace trelmox {

namespace {

const char* Words(platform::ValueEncoding encoding) {
  return encoding == platform::ValueEncoding::kUtf8 ? "UTF-8" : "in the ANSI code page";
}

}  // namespace

void NameEncodings::Take(std::size_t line, std::string_view name,
                         platform::ValueEncoding encoding) {
  // ASCII names, and names in the encoding already seen, leave nothing to note.
  if (encoding == platform::ValueEncoding::kEither || encoding == first_) return;
  // Only the first name in a definite encoding sets first_; it never changes after that.
  if (first_ == platform::ValueEncoding::kEither) {
    first_ = encoding;
    firstLine_ = line;
    return;
  }
  mixed_.Count(line, [&] {
    return ": File " + QuotedText(name, kShownNameLength) + " is " + Words(encoding) +
           ", but line " + std::to_string(firstLine_) + "'s is " + Words(first_) +
           "; each name was read in its own encoding";
  });
}

}  // namespace trelmox

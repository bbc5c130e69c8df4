#include "convert/name_encodings.h"

#include "text/shown_text.h"

namespace trelmox {

namespace {

const char* Words(platform::ValueEncoding encoding) {
  return encoding == platform::ValueEncoding::kUtf8 ? "UTF-8" : "in the ANSI code page";
}

}  // namespace

void NameEncodings::Take(std::size_t line, std::string_view name, platform::ValueEncoding encoding) {
  if (encoding == platform::ValueEncoding::kEither || encoding == first_) return;
  if (first_ == platform::ValueEncoding::kEither) {
    first_ = encoding;
    firstLine_ = line;
    return;
  }
  if (seconds_++ == 0) {
    secondLine_ = line;
    secondName_ = QuotedText(name, kShownNameLength);
  }
}

std::string NameEncodings::Note() const {
  if (seconds_ == 0) return {};
  const platform::ValueEncoding second = first_ == platform::ValueEncoding::kUtf8
                                             ? platform::ValueEncoding::kAnsi
                                             : platform::ValueEncoding::kUtf8;
  std::string note = "line " + std::to_string(secondLine_) + ": File " + secondName_ + " is " +
                     Words(second) + ", but line " + std::to_string(firstLine_) + "'s is " +
                     Words(first_) + "; each name was read in its own encoding";
  if (seconds_ > 1) note += " (" + std::to_string(seconds_) + " lines like this)";
  return note;
}

}  // namespace trelmox

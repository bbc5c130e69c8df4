#pragma once
// A text file read back through the tool's own text stream, as a test
// compares it: its bytes, or the reason it could not be opened or read, in
// parentheses.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_files.h"

namespace trelmox::testing {

// A failure as ReadText shows it. Built a piece at a time: GCC 12 at -O3
// warns falsely of overlapping copies when a literal is concatenated here.
inline std::string Shown(const platform::Failure& failure) {
  std::string shown(1, '(');
  shown += platform::Describe(failure);
  shown.push_back(')');
  return shown;
}

inline std::string ReadText(const std::string& path) {
  std::unique_ptr<platform::TextReader> reader;
  platform::Failure failure;
  if (!platform::OpenTextReader(path, &reader, nullptr, &failure)) return Shown(failure);
  std::string text;
  for (std::string_view bytes = reader->Fill(1); !bytes.empty(); bytes = reader->Fill(1)) {
    text += bytes;
    reader->Skip(bytes.size());
  }
  if (reader->Failed()) text += Shown(reader->failure());
  return text;
}

}  // namespace trelmox::testing

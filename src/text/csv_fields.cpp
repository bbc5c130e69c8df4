#include "text/csv_fields.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace trelmox {

CsvField CsvFieldReader::NextQuoted(std::string& scratch) {
  const char* const start = ++next_;
  bool copied = false;
  for (;;) {
    const void* found = std::memchr(next_, '"', static_cast<std::size_t>(end_ - next_));
    if (found == nullptr) {
      next_ = end_;
      more_ = false;
      return CsvField{std::string_view(start, static_cast<std::size_t>(end_ - start)), {}, true,
                      FieldEnd::kNoClosingQuote};
    }
    const char* const quote = static_cast<const char*>(found);
    if (quote + 1 != end_ && quote[1] == '"') {
      // A pair stands for one double quote: keep the first of the two.
      if (!copied) scratch.clear();
      scratch.append(copied ? next_ : start, quote + 1);
      copied = true;
      next_ = quote + 2;
      continue;
    }
    std::string_view content(start, static_cast<std::size_t>(quote - start));
    if (copied) content = scratch.append(next_, quote);
    // The text after the closing quote runs to the separator.
    const char* const after = quote + 1;
    next_ = text_detail::FindSeparator(after, end_, separator_);
    const std::string_view rest(after, static_cast<std::size_t>(next_ - after));
    return CsvField{content, rest, true, PassEnd()};
  }
}

}  // namespace trelmox

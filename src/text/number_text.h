#pragma once
// What the two number readers (the integer fields and the speed) share: the
// white space and the sign before the digits, which the speed's exponent
// has too.

namespace trelmox::text_detail {

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool IsNumberSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves `*next` over an optional "+" or "-"; true when it was "-".
inline bool TakeSign(const char** next, const char* end) {
  const bool hasSign = *next != end && (**next == '+' || **next == '-');
  const bool negative = hasSign && **next == '-';
  if (hasSign) ++*next;
  return negative;
}

// Moves `*next` over leading white space and an optional sign; true when
// the sign was "-".
inline bool SkipSpaceAndSign(const char** next, const char* end) {
  while (*next != end && IsNumberSpace(**next)) ++*next;
  return TakeSign(next, end);
}

}  // namespace trelmox::text_detail

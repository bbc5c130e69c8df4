#pragma once
// What the two number readers (the integer fields and the speed) share: the
// white space and the sign before the digits.

namespace trelmox::text_detail {

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool IsNumberSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves `*next` over leading white space and an optional "+" or "-"; true
// when the sign was "-".
inline bool SkipSpaceAndSign(const char** next, const char* end) {
  const char* p = *next;
  while (p != end && IsNumberSpace(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  *next = p;
  return negative;
}

}  // namespace trelmox::text_detail

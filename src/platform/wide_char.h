#pragma once
// The UTF-16 character type that crosses the playlist component's boundary:
// wchar_t on Windows, char16_t elsewhere (where wchar_t is 32 bits wide).

#include <string>
#include <string_view>

#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
static_assert(sizeof(WideChar) == 2, "WideChar must be a UTF-16 code unit");

using WideString = std::basic_string<WideChar>;
using WideStringView = std::basic_string_view<WideChar>;

#pragma once
// Writing the text playlist: the header line and one entry line per entry.

#include <cstdint>
#include <string_view>

#include "platform/text_file.h"

namespace trelmox {

// Writes the header line: the seven column names, each followed by a comma.
// False when the stream has failed.
bool WriteCsvHeader(platform::TextWriter& out);

// Writes one entry line:
//   "<fileName>",<loops>,<size word>,<yes|no>,<volume>,<style word>,<speed>
// The loop count is clamped (-1 and above 9999 give 9999, other values below
// 1 give 1); the speed has exactly two decimals. False when the stream has
// failed.
bool WriteCsvRow(platform::TextWriter& out, std::string_view fileName, std::int32_t loops,
                 std::int32_t size, std::int32_t volume, std::int32_t style, std::uint8_t bounce,
                 float speed);

}  // namespace trelmox

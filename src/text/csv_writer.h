#pragma once
// Writing the text playlist: the header line and one entry line per entry,
// only ever lines that the reader reads back.

#include <cstdint>
#include <string>

#include "platform/stream/text_stream.h"
#include "text/csv_row.h"

namespace trelmox {

// The loop count as the Loops column shows it: -1 (endless) and values above
// 9999 give 9999, other values below 1 give 1.
std::int32_t ClampLoops(std::int32_t loops);

// Writes the header line: the seven column names, each followed by a comma.
// False when the stream has failed.
bool WriteCsvHeader(platform::TextWriter& out);

// Writes one entry line:
//   "<fileName>",<loops>,<size word>,<yes|no>,<volume>,<style word>,<speed>
// with each double quote of the name written as two, the loop count clamped
// (ClampLoops) and the speed with exactly two decimals. A row whose line
// would not read back as that row is refused: its name is empty or holds a
// line feed, a byte 0x1A or a NUL byte, or its line would be longer than
// kMaxLineLength bytes. Then nothing is written, `*refusal` says why and the
// result is false. Also false, with `*refusal` left empty, when the stream
// has failed.
bool WriteCsvRow(platform::TextWriter& out, const CsvRow& row, std::string* refusal);

}  // namespace trelmox

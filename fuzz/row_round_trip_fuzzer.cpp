// The export's promise, from arbitrary playlists: every entry either comes
// back from the text whole (the name byte for byte; loops, size, flags and
// speed as the writer's rules make them) or is refused by the writer, and
// exactly those entries are refused whose line could not read back.
//
// Input: entries of 22 bytes (loops, volume, scale and speed as 32-bit
// values, the four flag bytes, a 16-bit name length) followed by that many
// name bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/row_mapping.h"
#include "support/memory_stream.h"
#include "fuzz_rows.h"
#include "text/csv_writer.h"
#include "text/speed_text.h"

namespace {

using trelmox::CsvRow;
using trelmox::PlaylistItem;

struct Entry {
  PlaylistItem item;
  std::string name;
};

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::vector<Entry> EntriesFrom(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kFixed = 22;
  std::vector<Entry> entries;
  while (size >= kFixed) {
    Entry e;
    std::memset(&e.item, 0, sizeof e.item);
    std::memcpy(&e.item.loops, data, 4);
    std::memcpy(&e.item.volume, data + 4, 4);
    std::memcpy(&e.item.scale, data + 8, 4);
    std::memcpy(&e.item.speed, data + 12, 4);
    e.item.screenRelative = data[16];
    e.item.keepAspect = data[17];
    e.item.bounce = data[18];
    e.item.monitorStyle = data[19];
    std::size_t length = data[20] | std::size_t{data[21]} << 8;
    data += kFixed;
    size -= kFixed;
    length = std::min(length, size);
    e.name.assign(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    entries.push_back(std::move(e));
  }
  return entries;
}

// The speed as a written row carries it.
float WrittenSpeed(float speed) {
  char text[trelmox::kMaxSpeedText];
  const std::size_t length = trelmox::FormatSpeed(speed, text);
  float value = 0;
  const char* stop = nullptr;
  if (!trelmox::ParseSpeed(text, text + length, &value, &stop) || stop != text + length) {
    std::abort();
  }
  return value;
}

// Whether the line of a row could read back: a name with none of the bytes
// that end a field, a line or the input, and a line of at most 999 bytes
// with every double quote of the name doubled.
bool Writable(const CsvRow& row) {
  const std::string_view name = row.fileName;
  if (name.empty() || name.find_first_of(std::string_view("\n\x1a\0", 3)) != std::string_view::npos) {
    return false;
  }
  char speed[trelmox::kMaxSpeedText];
  const std::string tail = "\"," + std::to_string(trelmox::ClampLoops(row.loops)) + "," +
                           std::string(trelmox::SizeWord(row.sizeMode)) + "," +
                           (row.bounce ? "yes" : "no") + "," + std::to_string(row.volume) + "," +
                           std::string(trelmox::StyleWord(row.style)) + "," +
                           std::string(speed, trelmox::FormatSpeed(row.speed, speed));
  std::size_t length = 1 + name.size() + tail.size();
  for (const char c : name) length += c == '"' ? 1 : 0;
  return length <= 999;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Entry> entries = EntriesFrom(data, size);

  std::string text;
  std::vector<const Entry*> written;
  {
    auto out = trelmox::testing::WriteToMemory(&text);
    if (!trelmox::WriteCsvHeader(*out)) std::abort();
    CsvRow row;
    std::string refusal;
    for (const Entry& e : entries) {
      row.fileName = e.name;
      trelmox::RowFromItem(e.item, &row);
      refusal.clear();
      const bool wrote = trelmox::WriteCsvRow(*out, row, &refusal);
      // Refused exactly when the line could not read back, and always with
      // a reason.
      if (wrote != Writable(row) || wrote != refusal.empty()) std::abort();
      if (wrote) written.push_back(&e);
    }
    trelmox::platform::Failure failure;
    if (!out->Close(&failure)) std::abort();
  }

  // The import's reading: the header, then every written entry, then the
  // end of the input and nothing else.
  std::size_t next = 0;
  const trelmox::RowsRead read = trelmox::fuzzing::ReadRows(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
      [&](const CsvRow& row, const trelmox::RowOrigin& origin) {
        // The writer marks no UTF-8: each name is read by its own bytes.
        if (next == written.size() || origin.marked) std::abort();
        const Entry* e = written[next++];
        PlaylistItem back;
        std::memset(&back, 0, sizeof back);
        trelmox::ItemFromRow(row, &back);
        const trelmox::RowSize sizeWritten = trelmox::SizeOfItem(e->item);
        const trelmox::RowSize sizeRead =
            sizeWritten == trelmox::RowSize::Unknown ? trelmox::RowSize::Maximized : sizeWritten;
        if (row.fileName != e->name || back.loops != trelmox::ClampLoops(e->item.loops) ||
            trelmox::SizeOfItem(back) != sizeRead || back.volume != e->item.volume ||
            back.bounce != (e->item.bounce != 0 ? 1 : 0) ||
            back.monitorStyle != (e->item.monitorStyle != 0 ? 1 : 0) ||
            Bits(back.speed) != Bits(WrittenSpeed(e->item.speed))) {
          std::abort();
        }
        return true;
      });
  if (next != written.size() || read.end != trelmox::RowsEnd::kEndOfInput) std::abort();
  return 0;
}

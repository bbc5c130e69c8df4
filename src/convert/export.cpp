#include "convert/export.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/com_scope.h"
#include "convert/item_size.h"
#include "platform/codepage.h"
#include "platform/text_file.h"
#include "text/csv_writer.h"

namespace trelmox {

namespace {

// A name as the user can read it on one line: control characters escaped.
std::string ShownName(std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

bool ExportPlaylistToCsv(const char* source, const char* destination, Diagnostic* diagnostic) {
  const auto fail = [&](const char* path, const char* reason) {
    diagnostic->Report(path, reason);
    return false;
  };
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  if (!store) return fail(source, "the playlist component cannot be created");

  WideString sourcePath;
  if (!platform::AnsiToWide(source, &sourcePath)) return fail(source, "the name cannot be converted");
  // The playlist is loaded before the destination is opened (and emptied), so
  // a source that cannot be loaded leaves an existing destination as it was.
  if (FAILED(store->Load(sourcePath.c_str()))) return fail(source, "cannot be loaded as a playlist");

  std::unique_ptr<platform::TextWriter> out = platform::TextWriter::Open(destination);
  if (!out) return fail(destination, "cannot be opened for writing");
  if (!WriteCsvHeader(*out)) return fail(destination, "cannot be written");

  std::uint32_t count = 0;
  if (FAILED(store->GetCount(&count))) return fail(source, "the entries cannot be counted");

  PlaylistItem item;
  CsvRow row;
  std::string refusal;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::memset(&item, 0, sizeof item);
    if (FAILED(store->GetCurrentItem(&item))) return fail(source, "an entry cannot be read");
    const TaskString ownedName(item.fileName);
    if (!ownedName || !platform::WideToAnsi(ownedName.get(), &row.fileName)) {
      return fail(source, "an entry's name cannot be converted");
    }
    RowFromItem(item, &row);
    if (!WriteCsvRow(*out, row, &refusal)) {
      if (refusal.empty()) return fail(destination, "cannot be written");
      // An entry the text cannot hold fails the export: a text that silently
      // loses it, or everything after it on reading, would be worse.
      diagnostic->Report(destination, "entry " + std::to_string(i + 1) + " \"" +
                                          ShownName(row.fileName) + "\": " + refusal);
      return false;
    }
    if (FAILED(store->MoveNext())) return fail(source, "an entry cannot be read");
  }
  // Closing flushes the last buffer: a full disk may show only here.
  if (!out->Close()) return fail(destination, "cannot be written");
  return true;
}

}  // namespace trelmox

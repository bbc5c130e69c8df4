#include "convert/export.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/com_scope.h"
#include "convert/item_size.h"
#include "convert/store_failure.h"
#include "platform/codepage.h"
#include "platform/destination.h"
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

// Opens the text destination as its kind asks: standard output's own file
// through standard output, a device or pipe in place, a regular file (or a
// new one) through the replace protocol. Null, with `*failure`, when it
// cannot be opened.
std::unique_ptr<platform::TextWriter> OpenTextDestination(const std::string& path,
                                                          platform::DestinationKind kind,
                                                          bool isStandardOutput,
                                                          std::string* failure) {
  if (isStandardOutput) {
    auto out = platform::TextWriter::OpenStandardOutput();
    if (!out) *failure = "standard output is not open";
    return out;
  }
  switch (kind) {
    case platform::DestinationKind::kFolder:
      *failure = "is a folder";
      return nullptr;
    case platform::DestinationKind::kSpecial:
      return platform::TextWriter::OpenInPlace(path, failure);
    case platform::DestinationKind::kNew:
    case platform::DestinationKind::kRegular:
      break;
  }
  return platform::TextWriter::OpenReplacing(path, failure);
}

}  // namespace

bool ExportPlaylistToCsv(const char* source, const char* destination, Diagnostic* diagnostic) {
  const auto fail = [&](const char* path, const std::string& reason) {
    diagnostic->Report(path, reason);
    return false;
  };
  // Before anything is opened for writing: the destination is never the
  // source, whatever names the two are given.
  platform::DestinationKind kind = platform::DestinationKind::kNew;
  bool isStandardOutput = false;
  std::string why;
  if (!platform::InspectDestination(source, destination, &kind, &isStandardOutput, &why)) {
    diagnostic->Report(destination, why);
    return false;
  }
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  if (!store) return fail(source, "the playlist component cannot be created");

  WideString sourcePath;
  if (!platform::AnsiToWide(source, &sourcePath)) return fail(source, "the name cannot be converted");
  // The playlist is loaded before the destination is opened (and emptied), so
  // a source that cannot be loaded leaves an existing destination as it was.
  if (const HRESULT loaded = store->Load(sourcePath.c_str()); FAILED(loaded)) {
    return fail(source, LoadFailureReason(*store, loaded, "cannot be loaded as a playlist"));
  }

  std::unique_ptr<platform::TextWriter> out =
      OpenTextDestination(destination, kind, isStandardOutput, &why);
  if (!out) {
    diagnostic->Report(destination, why.empty() ? "cannot be opened for writing" : why);
    return false;
  }
  // A failed write is reported in the system's words when they are known.
  const auto writeFailed = [&] {
    const std::string words = out->Failure();
    diagnostic->Report(destination, words.empty() ? "cannot be written" : words);
    return false;
  };
  if (!WriteCsvHeader(*out)) return writeFailed();

  std::uint32_t count = 0;
  if (FAILED(store->GetCount(&count))) return fail(source, "the entries cannot be counted");

  PlaylistItem item;
  CsvRow row;
  std::string refusal;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::memset(&item, 0, sizeof item);
    if (const HRESULT result = store->GetCurrentItem(&item); FAILED(result)) {
      return fail(source, StoreFailureReason(result, "an entry cannot be read"));
    }
    const TaskString ownedName(item.fileName);
    if (!ownedName || !platform::WideToAnsi(ownedName.get(), &row.fileName)) {
      return fail(source, "an entry's name cannot be converted");
    }
    RowFromItem(item, &row);
    if (!WriteCsvRow(*out, row, &refusal)) {
      if (refusal.empty()) return writeFailed();
      // An entry the text cannot hold fails the export: a text that silently
      // loses it, or everything after it on reading, would be worse.
      diagnostic->Report(destination, "entry " + std::to_string(i + 1) + " \"" +
                                          ShownName(row.fileName) + "\": " + refusal);
      return false;
    }
    // Leaving the last entry may show that the file changed while it was read:
    // the destination is then left as it was.
    if (const HRESULT moved = store->MoveNext(); FAILED(moved)) {
      return fail(source, StoreFailureReason(moved, "an entry cannot be read"));
    }
  }
  // Closing flushes the last buffer and puts a replaced file in place: a
  // full disk may show only here.
  if (!out->Close()) return writeFailed();
  return true;
}

}  // namespace trelmox

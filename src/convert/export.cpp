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

// Whether the ANSI code page holds every name of the loaded playlist. A pass
// of its own over the entries, so that the text's encoding is chosen before
// its first byte, for a pipe as for a file; it leaves the store past the last
// entry. False, with `*why`, when the store fails on the way.
bool AnsiKeepsEveryName(IPlaylistStore& store, bool* keeps, std::string* why) {
  *keeps = true;
  std::uint32_t count = 0;
  if (FAILED(store.GetCount(&count))) {
    *why = "the entries cannot be counted";
    return false;
  }
  PlaylistItem item;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::memset(&item, 0, sizeof item);
    if (const HRESULT result = store.GetCurrentItem(&item); FAILED(result)) {
      *why = StoreFailureReason(result, "an entry cannot be read");
      return false;
    }
    const TaskString ownedName(item.fileName);
    if (ownedName && !platform::AnsiKeepsName(ownedName.get())) {
      *keeps = false;
      return true;
    }
    if (FAILED(store.MoveNext())) {
      *why = "an entry cannot be read";
      return false;
    }
  }
  return true;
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
  if (!store) return fail(source, kStoreMissing);

  WideString sourcePath;
  if (!platform::AnsiToWide(source, &sourcePath)) return fail(source, "the name cannot be converted");
  // The playlist is loaded before the destination is opened (and emptied), so
  // a source that cannot be loaded leaves an existing destination as it was.
  if (const HRESULT loaded = store->Load(sourcePath.c_str()); FAILED(loaded)) {
    return fail(source, StoreFailureReason(loaded, "cannot be loaded as a playlist"));
  }
  // A name the ANSI code page cannot hold would be written as "?" or as a
  // look-alike letter. Then the whole text is UTF-8, marked as such by a
  // byte-order mark at its start, which the import and spreadsheets read.
  // Where the ANSI code page is UTF-8 already (always on POSIX) there is
  // nothing to choose, and no second pass.
  bool utf8 = false;
  if (!platform::AnsiCodePageIsUtf8()) {
    bool ansiKeepsEveryName = true;
    std::string storeFailure;
    if (!AnsiKeepsEveryName(*store, &ansiKeepsEveryName, &storeFailure)) {
      return fail(source, storeFailure);
    }
    utf8 = !ansiKeepsEveryName;
    // Loaded again, the store is back at the first entry for the pass that writes.
    if (const HRESULT loaded = store->Load(sourcePath.c_str()); FAILED(loaded)) {
      return fail(source, StoreFailureReason(loaded, "cannot be loaded as a playlist"));
    }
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
  if (utf8 && !out->Write("\xEF\xBB\xBF")) return writeFailed();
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
    const bool converted =
        ownedName && (utf8 ? platform::WideToUtf8(ownedName.get(), &row.fileName)
                           : platform::WideToAnsi(ownedName.get(), &row.fileName));
    if (!converted) {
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
    if (FAILED(store->MoveNext())) return fail(source, "an entry cannot be read");
  }
  // Closing flushes the last buffer and puts a replaced file in place: a
  // full disk may show only here.
  if (!out->Close()) return writeFailed();
  return true;
}

}  // namespace trelmox

#include "convert/export.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/com_scope.h"
#include "convert/row_mapping.h"
#include "convert/store_failure.h"
#include "platform/codepage.h"
#include "platform/destination.h"
#include "platform/failure.h"
#include "platform/text_files.h"
#include "text/csv_writer.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

// Opens the text destination as its kind asks: standard output's own file
// through standard output, a device or pipe in place, a regular file (or a
// new one) through the replace protocol. False, with `*failure`, when it
// cannot be opened.
bool OpenTextDestination(const std::string& path, platform::DestinationKind kind,
                         bool isStandardOutput, std::unique_ptr<platform::TextWriter>* out,
                         platform::Failure* failure) {
  if (isStandardOutput) return platform::OpenTextOnStandardOutput(out, failure);
  switch (kind) {
    case platform::DestinationKind::kFolder:
      *failure = {0, platform::refusal::kFolder};
      return false;
    case platform::DestinationKind::kSpecial:
      return platform::OpenTextInPlace(path, out, failure);
    case platform::DestinationKind::kNew:
    case platform::DestinationKind::kRegular:
      break;
  }
  return platform::OpenTextReplacing(path, out, failure);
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
  platform::Failure failure;
  if (!platform::InspectDestination(source, destination, &kind, &isStandardOutput, &failure)) {
    diagnostic->Report(destination, platform::Describe(failure));
    return false;
  }
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  if (!store) return fail(source, kStoreMissing);

  WideString sourcePath;
  if (!platform::PathToWide(source, &sourcePath)) return fail(source, "the name cannot be converted");
  // The playlist is loaded before the destination is opened (and emptied), so
  // a source that cannot be loaded leaves an existing destination as it was.
  if (const HRESULT loaded = store->Load(sourcePath.c_str()); FAILED(loaded)) {
    return fail(source, LoadFailureReason(*store, loaded, "cannot be loaded as a playlist"));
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
      return fail(source, LoadFailureReason(*store, loaded, "cannot be loaded as a playlist"));
    }
  }

  std::unique_ptr<platform::TextWriter> out;
  if (!OpenTextDestination(destination, kind, isStandardOutput, &out, &failure)) {
    diagnostic->Report(destination, platform::Describe(failure));
    return false;
  }
  // A failed write is reported in the system's words: closing a writer whose
  // write failed gives that failure, and gives a replacement up.
  const auto writeFailed = [&] {
    out->Close(&failure);
    diagnostic->Report(destination, platform::Describe(failure));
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
    // GetCurrentItem fills every field when it succeeds; nothing is read
    // from `item` when it fails.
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
      diagnostic->Report(destination, "entry " + std::to_string(i + 1) + " " +
                                          QuotedText(row.fileName, kShownNameLength) + ": " + refusal);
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
  if (!out->Close(&failure)) {
    diagnostic->Report(destination, platform::Describe(failure));
    return false;
  }
  return true;
}

}  // namespace trelmox

#include "convert/import.h"

#include <cstring>
#include <memory>
#include <cstddef>
#include <string>

#include "convert/com_scope.h"
#include "convert/row_mapping.h"
#include "convert/store_failure.h"
#include "platform/codepage.h"
#include "platform/destination.h"
#include "platform/failure.h"
#include "platform/text_files.h"
#include "text/csv_rows.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

// "1 entry" or "<n> entries".
std::string Entries(std::size_t count) {
  return count == 1 ? "1 entry" : std::to_string(count) + " entries";
}

// Adds every row of the text file to `store`, read as ReadCsvRows reads
// it. An early stop is reported with the line's number and why; a stop
// before the first entry then fails, since such a file is no playlist; after
// an entry it is a warning, left in `*warning` for the caller to give once
// the playlist is saved. False when the file cannot be opened or read, an
// entry cannot be added, or the stop came before any entry.
bool AddRowsFromCsv(const char* source, IPlaylistStore& store, Diagnostic* diagnostic,
                    std::string* warning) {
  const auto fail = [&](const std::string& reason) {
    diagnostic->Report(source, reason);
    return false;
  };
  std::unique_ptr<platform::TextReader> in;
  platform::Failure failure;
  if (!platform::OpenTextReader(source, &in, &failure)) return fail(platform::Describe(failure));

  // One record serves every row; the bytes not set below stay zero.
  PlaylistItem item;
  std::memset(&item, 0, sizeof item);
  WideString name;
  std::string refusal;
  const auto add = [&](const CsvRow& row, const RowOrigin& origin) {
    // A file that begins with a UTF-8 byte-order mark says how its names are
    // written, whatever the system's code page.
    if (origin.utf8 ? !platform::Utf8ToWide(row.fileName, &name)
                    : !platform::AnsiToWide(row.fileName, &name)) {
      refusal = "line " + std::to_string(origin.line) + ": File " +
                QuotedText(row.fileName, kShownNameLength) +
                (origin.utf8 ? " is not UTF-8, though the file begins with a UTF-8 byte-order mark"
                             : " cannot be converted");
      return false;
    }
    item.fileName = name.data();
    ItemFromRow(row, &item);
    if (const HRESULT result = store.AddItem(&item, -1); FAILED(result)) {
      refusal = StoreFailureReason(result, "an entry cannot be added to the playlist");
      return false;
    }
    return true;
  };
  RowsRead read;
  if (!ReadCsvRows(*in, add, &read)) {
    // A read error is not the end of the input: saving what came before it
    // would replace the destination with a cut-short playlist.
    return fail(read.end == RowsEnd::kReadError ? platform::Describe(in->failure()) : refusal);
  }
  if (read.end == RowsEnd::kStopped) {
    if (read.rows == 0) {
      return fail(read.stop + "; reading stopped before the first entry, so nothing was saved");
    }
    *warning = read.stop + "; reading stopped there, " + Entries(read.rows) + " saved";
  }
  return true;
}

}  // namespace

bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic) {
  // Before anything is opened for writing: the destination is never the
  // source, and only a regular file (or none) is replaced by a playlist.
  platform::DestinationKind kind = platform::DestinationKind::kNew;
  bool isStandardOutput = false;
  platform::Failure failure;
  if (!platform::InspectDestination(source, destination, &kind, &isStandardOutput, &failure)) {
    diagnostic->Report(destination, platform::Describe(failure));
    return false;
  }
  if (kind == platform::DestinationKind::kFolder || kind == platform::DestinationKind::kSpecial) {
    diagnostic->Report(destination, kind == platform::DestinationKind::kFolder
                                        ? platform::refusal::kFolder
                                        : platform::refusal::kNotRegularFile);
    return false;
  }
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  // Said against the source, as the export says it: the conversion cannot
  // begin on its input.
  if (!store) {
    diagnostic->Report(source, kStoreMissing);
    return false;
  }

  // The text file is closed before the playlist is saved.
  std::string warning;
  if (!AddRowsFromCsv(source, *store, diagnostic, &warning)) return false;

  WideString destinationPath;
  if (!platform::PathToWide(destination, &destinationPath)) {
    diagnostic->Report(destination, "the name cannot be converted");
    return false;
  }
  if (const HRESULT saved = store->Save(destinationPath.c_str(), 0); FAILED(saved)) {
    diagnostic->Report(destination, StoreFailureReason(saved, "cannot be saved"));
    return false;
  }
  // The warning of an early stop, only once the entries before it are saved:
  // a failed save is the one thing to report then.
  if (!warning.empty()) diagnostic->Report(source, warning);
  return true;
}

}  // namespace trelmox

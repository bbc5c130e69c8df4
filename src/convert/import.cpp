#include "convert/import.h"

#include <cstring>
#include <memory>
#include <cstddef>
#include <string>

#include "convert/com_scope.h"
#include "convert/item_size.h"
#include "convert/store_failure.h"
#include "platform/codepage.h"
#include "platform/destination.h"
#include "platform/text_file.h"
#include "text/csv_reader.h"

namespace trelmox {

namespace {

// "1 entry" or "<n> entries".
std::string Entries(std::size_t count) {
  return count == 1 ? "1 entry" : std::to_string(count) + " entries";
}

// Adds every row of the text file to `store`: the first line is discarded
// as the header, and reading stops at the first line that is not a row. When
// that line, or anything after it, is more than blank lines, the stop is
// reported with the line's number and why; a stop before the first entry
// then fails, since such a file is no playlist; after an entry it is a
// warning, left in `*warning` for the caller to give once the playlist is
// saved. False when the file cannot be opened or read, an entry cannot be
// added, or the stop came before any entry.
bool AddRowsFromCsv(const char* source, IPlaylistStore& store, Diagnostic* diagnostic,
                    std::string* warning) {
  const auto fail = [&](const std::string& reason) {
    diagnostic->Report(source, reason);
    return false;
  };
  std::unique_ptr<platform::TextReader> in = platform::TextReader::Open(source);
  if (!in) return fail("cannot be opened for reading");

  // The number of the line the next read starts in: a read that stops
  // without its line feed (an empty line, an overlong one) leaves it.
  std::size_t lineNumber = 1;
  LineBuffer buffer;
  const LineRead header = ReadLineFrom(*in, buffer);
  if (header.kind == LineKind::kText) ++lineNumber;
  // A first line that begins with a NUL byte stops the reading in that line,
  // with its characters already read.
  const bool headerBeganWithNul = header.kind == LineKind::kEmpty && !header.raw.empty();

  // One record serves every row; the bytes not set below stay zero.
  PlaylistItem item;
  std::memset(&item, 0, sizeof item);
  CsvRow row;
  WideString name;
  std::size_t added = 0;
  std::string why;
  for (;;) {
    const LineRead line = ReadLineFrom(*in, buffer);
    if (line.kind == LineKind::kEnd) break;
    if (line.kind == LineKind::kText && ParseCsvRow(line.text, &row, &why)) {
      if (!platform::AnsiToWide(row.fileName, &name)) return fail("a name cannot be converted");
      item.fileName = name.data();
      ItemFromRow(row, &item);
      if (const HRESULT result = store.AddItem(&item, -1); FAILED(result)) {
        return fail(StoreFailureReason(result, "an entry cannot be added to the playlist"));
      }
      ++added;
      ++lineNumber;
      continue;
    }
    // Not an entry line. Blank lines at the end are no loss; anything else
    // from here on is, and the user hears of it.
    const bool stoppedInHeader = headerBeganWithNul && lineNumber == 1;
    if (!stoppedInHeader && line.IsBlank() && RestIsBlank(*in)) break;
    if (in->Failed()) break;
    switch (line.kind) {
      case LineKind::kTooLong:
        why = "the line is longer than 999 characters";
        break;
      case LineKind::kEmpty:
        why = line.raw.empty() && !stoppedInHeader ? "the line is empty"
                                                   : "the line begins with a NUL byte";
        break;
      default:
        break;
    }
    const std::string where = "line " + std::to_string(lineNumber) + ": " + why;
    if (added == 0) return fail(where + "; reading stopped before the first entry, so nothing was saved");
    *warning = where + "; reading stopped there, " + Entries(added) + " saved";
    return true;
  }
  // A read error is not the end of the input: saving what came before it
  // would replace the destination with a cut-short playlist.
  if (in->Failed()) return fail("cannot be read");
  return true;
}

}  // namespace

bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic) {
  // Before anything is opened for writing: the destination is never the
  // source, and only a regular file (or none) is replaced by a playlist.
  platform::DestinationKind kind = platform::DestinationKind::kNew;
  bool isStandardOutput = false;
  std::string why;
  if (!platform::InspectDestination(source, destination, &kind, &isStandardOutput, &why)) {
    diagnostic->Report(destination, why);
    return false;
  }
  if (kind == platform::DestinationKind::kFolder || kind == platform::DestinationKind::kSpecial) {
    diagnostic->Report(destination, kind == platform::DestinationKind::kFolder
                                        ? "is a folder"
                                        : "is not a regular file");
    return false;
  }
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  // Said against the source, as the export says it: the conversion cannot
  // begin on its input.
  if (!store) {
    diagnostic->Report(source, "the playlist component cannot be created");
    return false;
  }

  // The text file is closed before the playlist is saved.
  std::string warning;
  if (!AddRowsFromCsv(source, *store, diagnostic, &warning)) return false;

  WideString destinationPath;
  if (!platform::AnsiToWide(destination, &destinationPath)) {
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

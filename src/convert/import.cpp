#include "convert/import.h"

#include <cstring>
#include <memory>
#include <cstddef>
#include <string>

#include "convert/com_scope.h"
#include "convert/name_encodings.h"
#include "convert/opening_steps.h"
#include "convert/row_mapping.h"
#include "convert/store_failure.h"
#include "platform/codepage.h"
#include "platform/destination.h"
#include "platform/replace_file.h"
#include "platform/failure.h"
#include "platform/text_files.h"
#include "text/read_csv_rows.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

// "1 entry" or "<n> entries".
std::string Entries(std::size_t count) {
  return count == 1 ? "1 entry" : std::to_string(count) + " entries";
}

// What the reading leaves for the caller to say once the playlist is saved.
struct AfterSave {
  bool empty = false;   // the input held no line with content
  std::string warning;  // an early stop after the first entry
};

// Adds every row of the text file to `store`, read as ReadCsvRows reads
// it, and notes what the reading did with lines it did not take as written.
// An early stop is reported with the line's number and why; a stop before
// the first entry then fails, since such a file is no playlist; after an
// entry it is a warning, left in `*after` for the caller to give once the
// playlist is saved. False when the file cannot be read, an entry cannot be
// added, or no line gave an entry though one had content.
bool AddRowsFromCsv(const char* source, platform::TextReader* in, IPlaylistStore& store,
                    Diagnostic* diagnostic, AfterSave* after) {
  const auto fail = [&](const std::string& reason) {
    diagnostic->Report(source, reason);
    return false;
  };

  // One record serves every row; the bytes not set below stay zero.
  PlaylistItem item;
  std::memset(&item, 0, sizeof item);
  WideString name;
  std::string refusal;
  std::string notUtf8;
  NameEncodings encodings;
  const auto add = [&](const CsvRow& row, const RowOrigin& origin) {
    // A file that begins with a UTF-8 byte-order mark says how its names are
    // written, whatever the system's code page; without one each name is
    // read in the encoding its bytes show.
    bool keptBytes = false;
    platform::ValueEncoding encoding = platform::ValueEncoding::kEither;
    if (origin.marked ? !platform::Utf8ToWide(row.fileName, &name, &keptBytes)
                      : !platform::UnmarkedToWide(row.fileName, &name, &keptBytes, &encoding)) {
      refusal = "line " + std::to_string(origin.line) + ": File " +
                (origin.marked ? QuotedBytes(row.fileName, kShownNameLength) +
                                     " is not UTF-8, though the file begins with a UTF-8 byte-order mark"
                               : QuotedText(row.fileName, kShownNameLength) + " cannot be converted");
      return false;
    }
    encodings.Take(origin.line, row.fileName, encoding);
    if (keptBytes && notUtf8.empty()) {
      notUtf8 = "line " + std::to_string(origin.line) + ": File " + QuotedBytes(row.fileName, kShownNameLength) +
                " is not UTF-8; its bytes were kept as they are (save the file as UTF-8)";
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
  const bool readWhole = ReadCsvRows(*in, add, &read);
  for (const std::string& note : read.notes) diagnostic->Note(source, note);
  if (!notUtf8.empty()) diagnostic->Note(source, notUtf8);
  if (const std::string mixed = encodings.Note(); !mixed.empty()) diagnostic->Note(source, mixed);
  if (!readWhole) {
    // A read error is not the end of the input: saving what came before it
    // would replace the destination with a cut-short playlist.
    return fail(read.end == RowsEnd::kReadError ? platform::Describe(in->failure()) : refusal);
  }
  switch (read.end) {
    case RowsEnd::kNoEntry:
      return fail(read.stop + "; no entry follows it, so nothing was saved");
    case RowsEnd::kStopped:
      if (read.rows == 0) {
        return fail(read.stop + "; reading stopped before the first entry, so nothing was saved");
      }
      after->warning = read.stop + "; reading stopped there, " + Entries(read.rows) + " saved";
      break;
    case RowsEnd::kEmpty:
      after->empty = true;
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic) {
  ConversionScope scope;
  if (!CreateStore(source, &scope, diagnostic)) return false;
  // The text stays open until the playlist is saved: a destination that is
  // the source under another name is refused up to the moment it is replaced.
  std::unique_ptr<platform::TextReader> in;
  if (!OpenTextSource(source, &in, diagnostic)) return false;
  // Only a regular file (or none) is replaced by a playlist, and refused
  // before any row is read.
  platform::Destination target;
  if (!InspectOpenedDestination(destination, &target, diagnostic)) return false;
  if (platform::Failure failure; !platform::CanBeReplaced(target.kind, &failure)) {
    diagnostic->Report(destination, platform::Describe(failure));
    return false;
  }
  IPlaylistStore& store = *scope.store;
  AfterSave after;
  if (!AddRowsFromCsv(source, in.get(), store, diagnostic, &after)) return false;

  WideString destinationPath;
  if (!platform::PathToWide(destination, &destinationPath)) {
    diagnostic->Report(destination, "the name cannot be converted");
    return false;
  }
  if (const HRESULT saved = store.Save(destinationPath.c_str(), 0); FAILED(saved)) {
    diagnostic->Report(destination, StoreFailureReason(saved, "cannot be saved"));
    return false;
  }
  // What the reading left to say, only once the entries are saved: a failed
  // save is the one thing to report then.
  if (after.empty) diagnostic->Note(source, "is empty; the playlist saved has no entries");
  if (!after.warning.empty()) diagnostic->Report(source, after.warning);
  return true;
}

}  // namespace trelmox

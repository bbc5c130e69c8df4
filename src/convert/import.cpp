#include "convert/import.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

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
#include "text/line_note.h"
#include "text/read_csv_rows.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

constexpr char kEmpty[] =
    "is empty; nothing was saved (a file holding only the header line makes an empty playlist)";

// Adds every row of the text file to `store`, read as ReadCsvRows reads
// it, and notes what the reading did with lines it did not take as written.
// The playlist is whole or nothing: false, with the line and why, when any
// line stops the reading, as when the file cannot be read, an entry cannot
// be added, or the file holds no entry and no header of ours.
bool AddRowsFromCsv(const char* source, platform::TextReader* in, IPlaylistStore& store,
                    Diagnostic* diagnostic) {
  const auto fail = [&](const std::string& reason) {
    diagnostic->Report(source, reason);
    return false;
  };

  // One record serves every row; the bytes not set below stay zero.
  PlaylistItem item;
  std::memset(&item, 0, sizeof item);
  WideString name;
  std::string refusal;
  LineNote notUtf8;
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
    if (keptBytes) {
      notUtf8.Count(origin.line, [&] {
        return ": File " + QuotedBytes(row.fileName, kShownNameLength) +
               " is not UTF-8; its bytes were kept as they are (save the file as UTF-8)";
      });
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
  if (notUtf8.count > 0) InsertInLineOrder(&read.notes, std::move(notUtf8));
  if (encodings.Note().count > 0) InsertInLineOrder(&read.notes, encodings.Note());
  for (const LineNote& note : read.notes) diagnostic->Note(source, note.Said());
  if (!readWhole) {
    // A read error is not the end of the input: saving what came before it
    // would replace the destination with a cut-short playlist.
    return fail(read.end == RowsEnd::kReadError ? platform::Describe(in->failure()) : refusal);
  }
  switch (read.end) {
    case RowsEnd::kNoEntry:
      return fail(read.stop + "; no entry follows it, so nothing was saved");
    case RowsEnd::kStopped:
      return fail(read.stop + "; nothing was saved");
    case RowsEnd::kEmpty:
      return fail(kEmpty);
    default:
      return true;
  }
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
  if (!AddRowsFromCsv(source, in.get(), store, diagnostic)) return false;

  WideString destinationPath;
  if (!platform::PathToWide(destination, &destinationPath)) {
    diagnostic->Report(destination, "the name cannot be converted");
    return false;
  }
  if (const HRESULT saved = store.Save(destinationPath.c_str(), 0); FAILED(saved)) {
    diagnostic->Report(destination, StoreFailureReason(saved, "cannot be saved"));
    return false;
  }
  return true;
}

}  // namespace trelmox

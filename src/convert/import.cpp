#include "convert/import.h"

#include <cstring>
#include <memory>
#include <optional>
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
#include "playlist/file_stream.h"
#include "text/line_note.h"
#include "text/read_csv_rows.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

constexpr char kEmpty[] =
    "is empty; nothing was saved (a file holding only the header line makes an empty playlist)";

// One import under way, with where each step reports why it failed.
struct ImportRun {
  IPlaylistStore& store;
  const char* source;
  const char* destination;
  const std::optional<platform::os::FileIdentity>& identity;  // the source's, when a file
  Diagnostic* diagnostic;
  // The destination's new file when the store encodes the entries into it
  // as they come; null when the store saves by path.
  const ReplacementSink* sink = nullptr;

  bool Fail(const std::string& reason) const { return diagnostic->Report(destination, reason); }

  bool SinkFailed() const { return sink != nullptr && sink->failed(); }

  // Why a call of the store failed with `result`: in the file layer's words
  // when writing the destination's new file failed, in the store's otherwise.
  std::string WhyStoreFailed(HRESULT result, const char* otherwise) const {
    return SinkFailed() ? platform::Describe(sink->failure())
                        : StoreFailureReason(result, otherwise);
  }
  bool FailToSave(HRESULT result) const { return Fail(WhyStoreFailed(result, "cannot be saved")); }
};

// Adds every row of the text to the store and notes what the reading did
// with lines it did not take as written. False, with the line and why, when
// any line stops the reading, as when the text cannot be read, an entry
// cannot be added, or it holds no entry and no header of ours.
bool AddRowsFromCsv(const ImportRun& run, platform::TextReader& in) {
  const char* failedPath = run.source;
  const auto fail = [&](const std::string& reason) {
    return run.diagnostic->Report(failedPath, reason);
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
      const std::string why =
          origin.marked ? QuotedBytes(row.fileName, kShownNameLength) +
                              " is not UTF-8, though the file begins with a UTF-8 byte-order mark"
                        : QuotedText(row.fileName, kShownNameLength) + " cannot be converted";
      refusal = OnLine(origin.line, ": File " + why);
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
    if (const HRESULT result = run.store.AddItem(&item, -1); FAILED(result)) {
      if (run.SinkFailed()) failedPath = run.destination;
      refusal = run.WhyStoreFailed(result, "an entry cannot be added to the playlist");
      return false;
    }
    return true;
  };
  RowsRead read;
  const bool readWhole = ReadCsvRows(in, add, &read);
  InsertInLineOrder(&read.notes, std::move(notUtf8));
  InsertInLineOrder(&read.notes, encodings.Note());
  for (const LineNote& note : read.notes) run.diagnostic->Note(run.source, note.Said());
  if (!readWhole) {
    // A read error is not the end of the input: saving what came before it
    // would replace the destination with a cut-short playlist.
    return fail(read.end == RowsEnd::kReadError ? platform::Describe(in.failure()) : refusal);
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

// The entries go into the destination's new file as they are read, which
// the conversion checks and puts in place itself; a stop discards it.
bool ImportStreamed(ImportRun run, platform::TextReader& in, IPlaylistStream& stream) {
  platform::FileReplacement replacement;
  platform::Failure failure;
  if (!replacement.Begin(run.destination, run.identity, &failure)) {
    return run.Fail(platform::Describe(failure));
  }
  ReplacementSink sink(replacement);
  run.sink = &sink;
  if (const HRESULT begun = stream.BeginSave(&sink); FAILED(begun)) return run.FailToSave(begun);
  if (!AddRowsFromCsv(run, in)) return false;
  if (const HRESULT ended = stream.EndSave(); FAILED(ended)) return run.FailToSave(ended);
  if (!replacement.Commit(&failure)) return run.Fail(platform::Describe(failure));
  return true;
}

// A store without the stream interface holds the entries and saves them by
// path, with whatever safety it gives; the destination is looked at again
// just before.
bool ImportThenSave(const ImportRun& run, platform::TextReader& in) {
  if (!AddRowsFromCsv(run, in)) return false;
  platform::Destination now;
  if (!InspectOpenedDestination(run.destination, run.identity, &now, run.diagnostic)) return false;
  WideString path;
  if (!platform::PathToWide(run.destination, &path)) {
    return run.Fail("the name cannot be converted");
  }
  const HRESULT saved = run.store.Save(path.c_str(), 0);
  return SUCCEEDED(saved) || run.FailToSave(saved);
}

}  // namespace

bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic) {
  ConversionScope scope;
  if (!CreateStore(source, &scope, diagnostic)) return false;
  // The text stays open until the playlist is in place: a destination that
  // is the source under another name is refused up to that moment.
  std::unique_ptr<platform::TextReader> in;
  std::optional<platform::os::FileIdentity> identity;
  if (!OpenTextSource(source, &in, &identity, diagnostic)) return false;
  const ImportRun run{*scope.store, source, destination, identity, diagnostic};
  // Only a regular file (or none) is replaced by a playlist, and refused
  // before any row is read.
  platform::Destination target;
  if (!InspectOpenedDestination(destination, identity, &target, diagnostic)) return false;
  if (platform::Failure failure; !platform::CanBeReplaced(target.kind, &failure)) {
    return run.Fail(platform::Describe(failure));
  }
  const auto stream = InterfaceOf<IPlaylistStream>(run.store, IID_IPlaylistStream);
  return stream ? ImportStreamed(run, *in, *stream) : ImportThenSave(run, *in);
}

}  // namespace trelmox

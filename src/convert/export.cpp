#include "convert/export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "convert/com_scope.h"
#include "convert/opening_steps.h"
#include "convert/row_mapping.h"
#include "convert/store_failure.h"
#include "platform/codepage.h"
#include "platform/destination.h"
#include "platform/failure.h"
#include "platform/stream/byte_stream.h"
#include "platform/text_files.h"
#include "playlist/file_stream.h"
#include "text/csv_reader.h"
#include "text/csv_writer.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

// One export under way: the store, its walk and its stream interface when it
// offers them, the playlist file the conversion holds, and where each step
// reports why it failed (every step returns false then).
struct ExportRun {
  IPlaylistStore& store;
  IPlaylistWalk* walk;      // null for a store without it
  IPlaylistStream* stream;  // null for a store without it: it loads by path
  FileSource& file;
  const char* source;
  const char* destination;
  Diagnostic* diagnostic;

  bool Fail(const char* path, const std::string& reason) const {
    return diagnostic->Report(path, reason);
  }
  // A walk checked on the way may find the file damaged, and says where.
  bool FailOnStore(HRESULT result, const char* otherwise) const {
    return Fail(source, LoadFailureReason(store, result, otherwise));
  }
};

bool LoadSource(const ExportRun& run) {
  // Checked as it is walked: the first walk that reaches the end finds any
  // damage, before the text is put in place (a new file) or before a byte
  // goes out (every entry is tried first where the output keeps them).
  // Another store opens the file again by its path.
  WideString path;
  if (run.stream == nullptr && !platform::PathToWide(run.source, &path)) {
    return run.Fail(run.source, "the name cannot be converted");
  }
  const HRESULT loaded = run.stream != nullptr ? run.stream->LoadFrom(&run.file, kLoadCheckOnWalk)
                                               : run.store.Load(path.c_str());
  return SUCCEEDED(loaded) || run.FailOnStore(loaded, "cannot be loaded as a playlist");
}

bool CountEntries(const ExportRun& run, std::uint32_t* count) {
  const HRESULT counted = run.store.GetCount(count);
  return SUCCEEDED(counted) || run.FailOnStore(counted, "the entries cannot be counted");
}

// An entry taken from the store: `item.fileName` points into `name` when the
// store offers its walk, and to `owned` when it does not; `fileName` is the
// name with its length (null when the store gave none).
struct TakenEntry {
  PlaylistItem item;
  // A name of more units than a line has bytes can never fit a line.
  std::array<WideChar, kMaxLineLength + 1> name;
  TaskString owned;
  WideStringView fileName;
};

// Takes the entry at the store's position and moves on, `entry` its 0-based
// number. Where the store offers its walk, a name too long for a line is
// refused unread, however large it is. Leaving the last entry may show that
// the file changed while it was read.
bool TakeEntry(const ExportRun& run, std::uint32_t entry, TakenEntry* taken) {
  if (run.walk != nullptr) {
    std::uint32_t units = 0;
    const HRESULT result = run.walk->TakeNext(
        taken->name.data(), static_cast<std::uint32_t>(taken->name.size()), &taken->item, &units);
    if (FAILED(result)) return run.FailOnStore(result, "an entry cannot be read");
    if (result == S_FALSE) {
      return run.Fail(run.destination, EntryWords(entry) + ": its name is " +
                                           std::to_string(units) +
                                           " UTF-16 units long, and a line holds at most " +
                                           std::to_string(kMaxLineLength) + " bytes");
    }
    taken->fileName = WideStringView(taken->name.data(), units);
    return true;
  }
  // GetCurrentItem fills every field when it succeeds; nothing is read from
  // `item` when it fails.
  if (const HRESULT result = run.store.GetCurrentItem(&taken->item); FAILED(result)) {
    return run.FailOnStore(result, "an entry cannot be read");
  }
  taken->owned.reset(taken->item.fileName);
  const WideChar* const name = taken->item.fileName;
  taken->fileName =
      name != nullptr ? WideStringView(name, platform::WideLength(name)) : WideStringView();
  const HRESULT moved = run.store.MoveNext();
  return SUCCEEDED(moved) || run.FailOnStore(moved, "an entry cannot be read");
}

// Back to the first entry: through the file the store holds open where it
// can; another store loads the file again.
bool Rewind(const ExportRun& run) {
  if (run.walk == nullptr) return LoadSource(run);
  const HRESULT restarted = run.walk->Restart();
  return SUCCEEDED(restarted) || run.FailOnStore(restarted, "cannot be read again");
}

// A reader that went away (a closed pipe) needs no explaining: the export
// then fails silently, as other programs that write to a pipe do.
bool FailToWrite(const ExportRun& run, const platform::Failure& failure) {
  if (platform::KindOf(failure) == platform::FailureKind::kClosedPipe) return false;
  return run.Fail(run.destination, platform::Describe(failure));
}

// How writing the rows ended.
enum class Rows {
  kWritten,
  kFailed,  // and said why
  // Stopped at a name the ANSI code page cannot hold: it would be written as
  // "?" or as a look-alike letter, so the whole text must be UTF-8.
  kNeedUtf8,
};

// Writes one row per entry after the header, in UTF-8 marked by a byte-order
// mark at its start (which the import and spreadsheets read) or in the ANSI
// code page. A failed write is reported in the system's words: closing a
// writer whose write failed gives that failure, and gives a replacement up.
Rows WriteEntries(const ExportRun& run, platform::TextWriter& out, bool utf8) {
  const auto writeFailed = [&] {
    platform::Failure failure;
    out.Close(&failure);
    FailToWrite(run, failure);
    return Rows::kFailed;
  };
  if (utf8 && !out.Write("\xEF\xBB\xBF")) return writeFailed();
  if (!WriteCsvHeader(out)) return writeFailed();
  // Where the ANSI code page is UTF-8 (always on POSIX) it holds every name.
  const bool askAnsi = !utf8 && !platform::AnsiCodePageIsUtf8();
  std::uint32_t count = 0;
  if (!CountEntries(run, &count)) return Rows::kFailed;
  TakenEntry taken;
  CsvRow row;
  std::string refusal;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!TakeEntry(run, i, &taken)) return Rows::kFailed;
    const WideStringView name = taken.fileName;
    if (askAnsi && taken.item.fileName != nullptr && !platform::AnsiKeepsName(name)) {
      return Rows::kNeedUtf8;
    }
    const bool converted =
        taken.item.fileName != nullptr && (utf8 ? platform::WideToUtf8(name, &row.fileName)
                                                : platform::WideToAnsi(name, &row.fileName));
    if (!converted) {
      run.Fail(run.source, "an entry's name cannot be converted");
      return Rows::kFailed;
    }
    RowFromItem(taken.item, &row);
    if (!WriteCsvRow(out, row, &refusal)) {
      if (refusal.empty()) return writeFailed();
      // An entry the text cannot hold fails the export: a text that silently
      // loses it, or everything after it on reading, would be worse.
      run.Fail(run.destination,
               EntryWords(i) + " " + QuotedText(row.fileName, kShownNameLength) + ": " + refusal);
      return Rows::kFailed;
    }
  }
  return Rows::kWritten;
}

// Writes the rows, in the ANSI code page while it holds every name and
// otherwise again from the first entry in UTF-8: `open` gives a writer from
// the start of the text each time. A playlist whose names the ANSI code page
// holds is walked once; `*utf8` says which was written.
bool WriteInEitherEncoding(const ExportRun& run,
                           const std::function<bool(std::unique_ptr<platform::TextWriter>*)>& open,
                           std::unique_ptr<platform::TextWriter>* out, bool* utf8) {
  if (!open(out)) return false;
  Rows rows = WriteEntries(run, **out, *utf8);
  if (rows == Rows::kNeedUtf8) {
    *utf8 = true;
    out->reset();  // given up unfinished: a replacement leaves nothing
    if (!Rewind(run) || !open(out)) return false;
    rows = WriteEntries(run, **out, *utf8);
  }
  return rows == Rows::kWritten;
}

// Takes every byte and keeps none.
class DiscardingSink final : public platform::ByteSink {
 public:
  bool Write(const void*, std::size_t, platform::Failure*) override { return true; }
  bool Close(platform::Failure*) override { return true; }
};

// Writes the whole text to nowhere, choosing its encoding on the way, and
// goes back to the first entry: an entry the text cannot hold fails the
// export before its destination takes a byte.
bool EveryEntryCanBeWritten(const ExportRun& run, bool* utf8) {
  const auto nowhere = [](std::unique_ptr<platform::TextWriter>* out) {
    *out = std::make_unique<platform::TextWriter>(std::make_unique<DiscardingSink>());
    return true;
  };
  std::unique_ptr<platform::TextWriter> out;
  return WriteInEitherEncoding(run, nowhere, &out, utf8) && Rewind(run);
}

}  // namespace

bool ExportPlaylistToCsv(const char* source, const char* destination, Diagnostic* diagnostic) {
  // The playlist file is the conversion's, open before the store and held
  // until the text is in place; the store reads it through this source.
  FileSource file;
  ConversionScope scope;
  if (!CreateStore(source, &scope, diagnostic)) return false;
  IPlaylistStore& store = *scope.store;
  platform::Failure failure;
  if (!file.Open(source, &failure)) return diagnostic->Report(source, platform::Describe(failure));
  platform::Destination target;
  if (!InspectOpenedDestination(destination, file.identity(), &target, diagnostic)) return false;
  const auto walk = InterfaceOf<IPlaylistWalk>(store, IID_IPlaylistWalk);
  const auto stream = InterfaceOf<IPlaylistStream>(store, IID_IPlaylistStream);
  const ExportRun run{store, walk.get(), stream.get(), file, source, destination, diagnostic};
  // The playlist is loaded and, for an output that keeps what is written,
  // every entry tried and the encoding chosen, before the destination is
  // opened (and emptied): a source that cannot be read leaves an existing
  // destination as it was. A replaced file that meets a name the ANSI code
  // page cannot hold is begun again, in UTF-8.
  bool utf8 = false;
  if (!LoadSource(run)) return false;
  if (target.KeepsWhatIsWritten() && !EveryEntryCanBeWritten(run, &utf8)) return false;
  const auto open = [&](std::unique_ptr<platform::TextWriter>* out) {
    return platform::OpenTextWriter(destination, target, file.identity(), out, &failure) ||
           run.Fail(destination, platform::Describe(failure));
  };
  std::unique_ptr<platform::TextWriter> out;
  if (!WriteInEitherEncoding(run, open, &out, &utf8)) return false;
  // Closing flushes the last buffer and puts a replaced file in place: a
  // full disk may show only here.
  return out->Close(&failure) || FailToWrite(run, failure);
}

}  // namespace trelmox

#include "convert/import.h"

#include <cstring>
#include <memory>
#include <string>

#include "convert/com_scope.h"
#include "convert/item_size.h"
#include "platform/codepage.h"
#include "platform/text_file.h"
#include "text/csv_reader.h"

namespace trelmox {

namespace {

// Adds every row of the text file to `store`: the first line is discarded
// as the header, and reading stops at the first line that is not a row. False
// when the file cannot be opened or read, or an entry cannot be added.
bool AddRowsFromCsv(const char* source, IPlaylistStore& store, Diagnostic* diagnostic) {
  const auto fail = [&](const char* reason) {
    diagnostic->Report(source, reason);
    return false;
  };
  std::unique_ptr<platform::TextReader> in = platform::TextReader::Open(source);
  if (!in) return fail("cannot be opened for reading");

  std::string header;
  ReadLine(*in, &header);

  // One record serves every row; the bytes not set below stay zero.
  PlaylistItem item;
  std::memset(&item, 0, sizeof item);
  CsvRow row;
  WideString name;
  while (ReadCsvRow(*in, &row)) {
    if (!platform::AnsiToWide(row.fileName, &name)) return fail("a name cannot be converted");
    item.fileName = name.data();
    item.loops = row.loops;
    SetItemSize(row.sizeMode, &item);
    item.speed = row.speed;
    item.bounce = row.bounce ? 1 : 0;
    item.monitorStyle = row.style == ScreenStyle::Monitor ? 1 : 0;
    item.volume = row.volume;
    if (FAILED(store.AddItem(&item, -1))) return fail("an entry cannot be added to the playlist");
  }
  // A read error is not the end of the input: saving what came before it
  // would replace the destination with a cut-short playlist.
  if (in->failed()) return fail("cannot be read");
  return true;
}

}  // namespace

bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic) {
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  if (!store) {
    diagnostic->Report(destination, "the playlist component cannot be created");
    return false;
  }

  // The text file is closed before the playlist is saved.
  if (!AddRowsFromCsv(source, *store, diagnostic)) return false;

  WideString destinationPath;
  if (!platform::AnsiToWide(destination, &destinationPath) ||
      FAILED(store->Save(destinationPath.c_str(), 0))) {
    diagnostic->Report(destination, "cannot be saved");
    return false;
  }
  return true;
}

}  // namespace trelmox

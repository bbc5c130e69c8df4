#include "convert/export.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "convert/com_scope.h"
#include "convert/item_size.h"
#include "platform/codepage.h"
#include "platform/text_file.h"
#include "text/csv_writer.h"

namespace trelmox {

bool ExportPlaylistToCsv(const char* source, const char* destination, Diagnostic* diagnostic) {
  const auto fail = [&](const char* path, const char* reason) {
    diagnostic->Report(path, reason);
    return false;
  };
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  if (!store) return fail(source, "the playlist component cannot be created");

  WideString sourcePath;
  if (!platform::AnsiToWide(source, &sourcePath)) return fail(source, "the name cannot be converted");
  // The playlist is loaded before the destination is opened (and emptied), so
  // a source that cannot be loaded leaves an existing destination as it was.
  if (FAILED(store->Load(sourcePath.c_str()))) return fail(source, "cannot be loaded as a playlist");

  std::unique_ptr<platform::TextWriter> out = platform::TextWriter::Open(destination);
  if (!out) return fail(destination, "cannot be opened for writing");
  if (!WriteCsvHeader(*out)) return fail(destination, "cannot be written");

  std::uint32_t count = 0;
  if (FAILED(store->GetCount(&count))) return fail(source, "the entries cannot be counted");

  PlaylistItem item;
  std::string name;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::memset(&item, 0, sizeof item);
    if (FAILED(store->GetCurrentItem(&item))) return fail(source, "an entry cannot be read");
    const TaskString ownedName(item.fileName);
    if (!ownedName || !platform::WideToAnsi(ownedName.get(), &name)) {
      return fail(source, "an entry's name cannot be converted");
    }
    if (!WriteCsvRow(*out, name, item.loops, SizeOfItem(item), item.volume,
                     static_cast<std::int32_t>(item.monitorStyle != 0 ? ScreenStyle::Monitor
                                                                      : ScreenStyle::Desktop),
                     item.bounce, item.speed)) {
      return fail(destination, "cannot be written");
    }
    if (FAILED(store->MoveNext())) return fail(source, "an entry cannot be read");
  }
  // Closing flushes the last buffer: a full disk may show only here.
  if (!out->Close()) return fail(destination, "cannot be written");
  return true;
}

}  // namespace trelmox

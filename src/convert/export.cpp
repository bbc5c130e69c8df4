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

bool ExportPlaylistToCsv(const char* source, const char* destination) {
  ComApartment apartment;
  StorePtr store = CreatePlaylistStore();
  if (!store) return false;

  WideString sourcePath;
  if (!platform::AnsiToWide(source, &sourcePath)) return false;
  // The playlist is loaded before the destination is opened (and emptied), so
  // a source that cannot be loaded leaves an existing destination as it was.
  if (FAILED(store->Load(sourcePath.c_str()))) return false;

  std::unique_ptr<platform::TextWriter> out = platform::TextWriter::Open(destination);
  if (!out) return false;
  if (!WriteCsvHeader(*out)) return false;

  std::uint32_t count = 0;
  if (FAILED(store->GetCount(&count))) return false;

  PlaylistItem item;
  std::string name;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::memset(&item, 0, sizeof item);
    if (FAILED(store->GetCurrentItem(&item))) return false;
    const TaskString ownedName(item.fileName);
    if (!ownedName || !platform::WideToAnsi(ownedName.get(), &name)) return false;
    if (!WriteCsvRow(*out, name, item.loops, SizeOfItem(item), item.volume,
                     static_cast<std::int32_t>(item.monitorStyle != 0 ? ScreenStyle::Monitor
                                                                      : ScreenStyle::Desktop),
                     item.bounce, item.speed)) {
      return false;
    }
    if (FAILED(store->MoveNext())) return false;
  }
  // Closing flushes the last buffer: a full disk may show only here.
  return out->Close();
}

}  // namespace trelmox

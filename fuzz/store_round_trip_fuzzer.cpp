// Every playlist built from arbitrary records, saved by our store and loaded
// by a fresh instance, gives back the same records and names in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input_file.h"
#include "platform/codepage.h"
#include "platform/com.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_store.h"

namespace {

using trelmox::IPlaylistStore;
using trelmox::PlaylistItem;

struct Entry {
  PlaylistItem item;
  WideString name;
};

IPlaylistStore* NewStore() {
  void* object = nullptr;
  if (FAILED(trelmox::CreateVornStore(trelmox::IID_IPlaylistStore, &object))) std::abort();
  return static_cast<IPlaylistStore*>(object);
}

// Splits the input into entries: 96 record bytes, a name length byte, then
// that many UTF-16 units (NUL units replaced, since names end at a NUL).
std::vector<Entry> EntriesFrom(const std::uint8_t* data, std::size_t size) {
  std::vector<Entry> entries;
  while (size >= sizeof(PlaylistItem) + 1) {
    Entry e;
    std::memcpy(&e.item, data, sizeof e.item);
    data += sizeof e.item;
    std::size_t units = *data++;
    size -= sizeof e.item + 1;
    units = std::min(units, size / 2);
    for (std::size_t i = 0; i < units; ++i) {
      const auto unit = static_cast<WideChar>(data[2 * i] | data[2 * i + 1] << 8);
      e.name.push_back(unit == 0 ? WideChar{'?'} : unit);
    }
    data += 2 * units;
    size -= 2 * units;
    entries.push_back(std::move(e));
  }
  return entries;
}

// The bytes the store keeps: the record without its pointer slot.
bool SameRecord(const PlaylistItem& a, const PlaylistItem& b) {
  constexpr std::size_t kPointerEnd = offsetof(PlaylistItem, fileName) + sizeof(WideChar*);
  const auto* pa = reinterpret_cast<const std::uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(&b);
  return std::memcmp(pa, pb, offsetof(PlaylistItem, fileName)) == 0 &&
         std::memcmp(pa + kPointerEnd, pb + kPointerEnd, sizeof(PlaylistItem) - kPointerEnd) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = trelmox::fuzzing::ScratchPath("-store.vorn");
  static const WideString widePath = [] {
    WideString wide;
    if (!trelmox::platform::AnsiToWide(path, &wide)) std::abort();
    return wide;
  }();

  std::vector<Entry> entries = EntriesFrom(data, size);
  IPlaylistStore* writer = NewStore();
  for (Entry& e : entries) {
    PlaylistItem item = e.item;
    item.fileName = e.name.data();
    if (FAILED(writer->AddItem(&item, -1))) std::abort();
  }
  if (FAILED(writer->Save(widePath.c_str(), 0))) std::abort();
  writer->Release();

  IPlaylistStore* reader = NewStore();
  std::uint32_t count = 0;
  if (FAILED(reader->Load(widePath.c_str())) || FAILED(reader->GetCount(&count)) ||
      count != entries.size()) {
    std::abort();
  }
  for (const Entry& e : entries) {
    PlaylistItem item;
    std::memset(&item, 0, sizeof item);
    if (FAILED(reader->GetCurrentItem(&item)) || item.fileName == nullptr) std::abort();
    const bool same = SameRecord(item, e.item) && WideString(item.fileName) == e.name;
    CoTaskMemFree(item.fileName);
    if (!same) std::abort();
    reader->MoveNext();
  }
  reader->Release();
  return 0;
}

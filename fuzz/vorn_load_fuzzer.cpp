// Arbitrary bytes as a ".vorn" file, loaded by our store and, when it takes
// them, listed entry by entry as the export does: walked once from the
// file, or (inputs of odd length) read whole first by asking for the first
// entry twice.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input_file.h"
#include "platform/codepage.h"
#include "platform/com.h"
#include "playlist/crc32.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = trelmox::fuzzing::ScratchPath(".vorn");
  static const WideString widePath = [] {
    WideString wide;
    if (!trelmox::platform::AnsiToWide(path, &wide)) std::abort();
    return wide;
  }();
  // Random bytes almost never carry the right checksum, which would stop
  // every input at that check; the fuzzer writes the right one so that the
  // structure checks are reached. (Wrong checksums are the unit tests' part:
  // every single bit flip of a valid file is rejected there.)
  std::vector<std::uint8_t> file(data, data + size);
  if (size >= 4) {
    trelmox::Crc32 crc;
    crc.Update(file.data(), size - 4);
    const std::uint32_t value = crc.value();
    for (std::size_t i = 0; i < 4; ++i) {
      file[size - 4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }
  trelmox::fuzzing::WriteScratch(path, file.data(), file.size());

  void* object = nullptr;
  if (FAILED(trelmox::CreateVornStore(trelmox::IID_IPlaylistStore, &object))) std::abort();
  auto* store = static_cast<trelmox::IPlaylistStore*>(object);
  if (SUCCEEDED(store->Load(widePath.c_str()))) {
    std::uint32_t count = 0;
    if (FAILED(store->GetCount(&count))) std::abort();
    if (count > 0 && size % 2 == 1) {
      trelmox::PlaylistItem first;
      std::memset(&first, 0, sizeof first);
      if (FAILED(store->GetCurrentItem(&first)) || first.fileName == nullptr) std::abort();
      CoTaskMemFree(first.fileName);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      trelmox::PlaylistItem item;
      std::memset(&item, 0, sizeof item);
      if (FAILED(store->GetCurrentItem(&item)) || item.fileName == nullptr) std::abort();
      std::string name;
      if (!trelmox::platform::WideToAnsi(item.fileName, &name)) std::abort();
      CoTaskMemFree(item.fileName);
      if (FAILED(store->MoveNext())) std::abort();
    }
  }
  store->Release();
  return 0;
}

// Arbitrary bytes as a ".vorn" file, loaded by our store and, when it takes
// them, listed entry by entry as the export does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_input_file.h"
#include "platform/codepage.h"
#include "platform/com.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = trelmox::fuzzing::ScratchPath(".vorn");
  static const trelmox::WideString widePath = [] {
    trelmox::WideString wide;
    if (!trelmox::platform::AnsiToWide(path, &wide)) std::abort();
    return wide;
  }();
  trelmox::fuzzing::WriteScratch(path, data, size);

  void* object = nullptr;
  if (FAILED(trelmox::CreateVornStore(trelmox::IID_IPlaylistStore, &object))) std::abort();
  auto* store = static_cast<trelmox::IPlaylistStore*>(object);
  if (SUCCEEDED(store->Load(widePath.c_str()))) {
    std::uint32_t count = 0;
    if (FAILED(store->GetCount(&count))) std::abort();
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

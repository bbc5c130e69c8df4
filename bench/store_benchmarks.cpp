// Our store's file layout, encoded and decoded in memory: what Save and Load
// cost once the disk is taken out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "playlist/entry_blocks.h"
#include "playlist/vorn_format.h"
#include "playlist/vorn_writer.h"

namespace {

using trelmox::EntryBlocks;
using trelmox::PlaylistItem;

class MemorySink final : public trelmox::IPlaylistSink {
 public:
  HRESULT STDMETHODCALLTYPE Write(const void* data, std::uint32_t size) override {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteAt(std::uint64_t offset, const void* data,
                                    std::uint32_t size) override {
    std::memcpy(bytes.data() + offset, data, size);
    return S_OK;
  }
  std::vector<std::uint8_t> bytes;
};

// The whole file for `entries` into `sink`, as a save writes it.
void Encode(const EntryBlocks& entries, MemorySink* sink) {
  trelmox::StreamingSave save;
  save.Begin(sink, entries);
  save.End();
}

// A playlist of `count` entries with names of 20 to 120 units.
EntryBlocks MakeEntries(std::uint32_t count) {
  EntryBlocks entries;
  PlaylistItem item;
  std::memset(&item, 0, sizeof item);
  for (std::uint32_t i = 0; i < count; ++i) {
    WideString name(20 + i % 101, WideChar{'a'});
    item.loops = static_cast<std::int32_t>(i);
    std::size_t size = 0;
    trelmox::vorn::EntrySizeFor(name.size(), &size);
    trelmox::vorn::EncodeEntry(item, name, entries.Insert(entries.count(), size));
  }
  return entries;
}

void BM_EncodeFile(benchmark::State& state) {
  const EntryBlocks entries = MakeEntries(static_cast<std::uint32_t>(state.range(0)));
  MemorySink sink;
  for (auto _ : state) {
    sink.bytes.clear();
    Encode(entries, &sink);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sink.bytes.size()));
}
BENCHMARK(BM_EncodeFile)->Arg(100000);

// The checks of every read of a file, fed through a window of the reader's
// size, over a file already in memory.
void BM_WalkFile(benchmark::State& state) {
  const EntryBlocks entries = MakeEntries(static_cast<std::uint32_t>(state.range(0)));
  MemorySink sink;
  Encode(entries, &sink);
  const std::size_t size = sink.bytes.size();
  constexpr std::size_t kPiece = std::size_t{256} << 10;
  for (auto _ : state) {
    std::uint32_t count = 0;
    trelmox::vorn::CheckHeader({sink.bytes.data(), trelmox::vorn::kHeaderSize}, size, &count);
    trelmox::vorn::LayoutWalk walk(sink.bytes.data(), size, count);
    for (std::size_t at = trelmox::vorn::kHeaderSize; at < size; at += kPiece)
      walk.Feed(sink.bytes.data() + at, std::min(kPiece, size - at));
    if (walk.Finish() != S_OK) {
      state.SkipWithError("the encoded file did not check");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_WalkFile)->Arg(100000);

}  // namespace

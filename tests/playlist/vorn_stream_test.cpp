// The store as a codec between its layout and files the caller holds
// (IPlaylistStream): a save streamed entry by entry gives the bytes of the
// whole-file encoder in memory of a fixed size, and a load checked on the
// walk reads the file once and finds each kind of damage where a load
// checked first finds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "playlist/playlist_store.h"
#include "playlist/store_results.h"
#include "store_ptr.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using testing::AllocationWatch;
using testing::AppendEntry;
using testing::CountOf;
using testing::EncodeToBytes;
using testing::NewStore;
using testing::PatternItem;
using testing::PutU32;
using testing::StreamOf;
using testing::StreamPtr;
using testing::WalkPtr;
using testing::WithChecksum;

using Bytes = std::vector<std::uint8_t>;

constexpr HRESULT kCannotBeWritten = store_result::FromRefusal(platform::Refusal::kCannotBeWritten);

// A file in memory; the `failing`-th Write or WriteAt fails (0: none).
class MemorySink final : public IPlaylistSink {
 public:
  HRESULT STDMETHODCALLTYPE Write(const void* data, std::uint32_t size) override {
    if (++calls == failing) return kCannotBeWritten;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    file.insert(file.end(), bytes, bytes + size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteAt(std::uint64_t offset, const void* data,
                                    std::uint32_t size) override {
    if (++calls == failing) return kCannotBeWritten;
    if (offset + size > file.size()) return E_INVALIDARG;  // only ever over bytes written
    std::memcpy(file.data() + offset, data, size);
    return S_OK;
  }

  Bytes file;
  int calls = 0;
  int failing = 0;
};

// A file in memory that counts the bytes read from it.
class MemorySource final : public IPlaylistSource {
 public:
  explicit MemorySource(Bytes bytes) : file(std::move(bytes)) {}
  HRESULT STDMETHODCALLTYPE GetVersion(std::uint64_t* size, std::uint64_t* changed) override {
    *size = file.size();
    *changed = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size,
                                   std::uint32_t* got) override {
    const auto at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, file.size()));
    *got = static_cast<std::uint32_t>(std::min<std::size_t>(size, file.size() - at));
    std::memcpy(buffer, file.data() + at, *got);
    bytesRead += *got;
    return S_OK;
  }

  Bytes file;
  std::uint64_t bytesRead = 0;
};

// Entry `i`'s name: `units` units that differ from entry to entry.
WideString NameOf(std::size_t i, std::size_t units) {
  WideString name(units, static_cast<WideChar>('a' + i % 26));
  name[0] = static_cast<WideChar>('A' + i % 26);
  return name;
}

HRESULT Add(IPlaylistStore& store, std::size_t i, std::size_t units) {
  WideString name = NameOf(i, units);
  PlaylistItem item = PatternItem(static_cast<std::uint8_t>(i));
  item.fileName = name.data();
  return store.AddItem(&item, -1);
}

// The file the whole-file encoder makes of entries 0..n-1 with `units`
// each (`longAt`: one entry far longer than the save's buffer).
Bytes Encoded(std::size_t n, std::size_t units, std::size_t longAt = SIZE_MAX) {
  EntryBlocks entries;
  for (std::size_t i = 0; i < n; ++i) {
    const WideString name = NameOf(i, i == longAt ? 70000 : units);
    AppendEntry(&entries, PatternItem(static_cast<std::uint8_t>(i)), name);
  }
  return EncodeToBytes(entries);
}

TEST(VornStream, AStreamedSaveWritesWhatTheWholeFileEncoderWrites) {
  const struct Case {
    const char* what;
    std::size_t held;   // entries in the store before the save begins
    std::size_t added;  // entries added while it lasts
  } cases[] = {{"nothing", 0, 0}, {"added only", 0, 5}, {"held and added", 3, 4}};
  constexpr std::size_t kLong = 4;  // added, and larger than the save's buffer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StorePtr store = NewStore();
    for (std::size_t i = 0; i < c.held; ++i) ASSERT_EQ(Add(*store, i, 20 + i), S_OK);
    StreamPtr stream = StreamOf(*store);
    MemorySink sink;
    ASSERT_EQ(stream->BeginSave(&sink), S_OK);
    for (std::size_t i = c.held; i < c.held + c.added; ++i) {
      ASSERT_EQ(Add(*store, i, i == kLong ? 70000 : 20 + i), S_OK);
      EXPECT_EQ(CountOf(*store), i + 1);
    }
    ASSERT_EQ(stream->EndSave(), S_OK);
    EntryBlocks expected;
    for (std::size_t i = 0; i < c.held + c.added; ++i) {
      AppendEntry(&expected, PatternItem(static_cast<std::uint8_t>(i)),
                  NameOf(i, i == kLong ? 70000 : 20 + i));
    }
    EXPECT_TRUE(sink.file == EncodeToBytes(expected));
    // The entries went to the sink only.
    EXPECT_EQ(CountOf(*store), 0u);
  }
}

TEST(VornStream, WhileASaveLastsEntriesGoOnlyAtTheEndAndLoadsWait) {
  StorePtr store = NewStore();
  StreamPtr stream = StreamOf(*store);
  MemorySink sink;
  ASSERT_EQ(stream->BeginSave(&sink), S_OK);
  ASSERT_EQ(Add(*store, 0, 4), S_OK);
  WideString name = NameOf(1, 4);
  PlaylistItem item = PatternItem(1);
  item.fileName = name.data();
  EXPECT_EQ(store->AddItem(&item, 0), E_INVALIDARG);
  EXPECT_EQ(store->AddItem(&item, 1), S_OK);
  EXPECT_EQ(stream->BeginSave(&sink), E_UNEXPECTED);
  MemorySource source(Encoded(1, 4));
  EXPECT_EQ(stream->LoadFrom(&source, kLoadCheckFirst), E_UNEXPECTED);
  ASSERT_EQ(stream->EndSave(), S_OK);
  EXPECT_EQ(stream->EndSave(), E_UNEXPECTED);
  EXPECT_TRUE(sink.file == Encoded(2, 4));
}

// The sink's failure is the save's, from the call that met it on: the
// header, a buffer of entries, the checksum and the header at the end.
TEST(VornStream, AFailingSinkFailsTheSave) {
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(failing);
    StorePtr store = NewStore();
    StreamPtr stream = StreamOf(*store);
    MemorySink sink;
    sink.failing = failing;
    HRESULT result = stream->BeginSave(&sink);
    if (SUCCEEDED(result)) {
      // 2,000 entries of 300 bytes fill the buffer a few times over.
      for (std::size_t i = 0; i < 2000 && SUCCEEDED(result); ++i) result = Add(*store, i, 100);
      const HRESULT ended = stream->EndSave();
      if (SUCCEEDED(result)) result = ended;
      else EXPECT_EQ(ended, result);
    }
    EXPECT_EQ(result, kCannotBeWritten);
  }
}

TEST(VornStream, AStreamedSaveHoldsNoMoreThanItsBufferWhateverTheEntries) {
  StorePtr store = NewStore();
  StreamPtr stream = StreamOf(*store);
  MemorySink sink;
  sink.file.reserve(12 << 20);  // the test's own memory, taken before the watch
  AllocationWatch watch;
  ASSERT_EQ(stream->BeginSave(&sink), S_OK);
  for (std::size_t i = 0; i < 20000; ++i) ASSERT_EQ(Add(*store, i, 250), S_OK);
  ASSERT_EQ(stream->EndSave(), S_OK);
  EXPECT_GT(sink.file.size(), std::size_t{10} << 20);
  EXPECT_LT(watch.peak(), std::size_t{256} << 10);
}

// Walks the whole playlist; the first failure, or S_OK.
HRESULT WalkAll(IPlaylistStore& store, std::vector<WideString>* names) {
  WalkPtr walk = testing::WalkOf(store);
  std::vector<WideChar> name(80000);
  for (;;) {
    PlaylistItem item;
    std::uint32_t units = 0;
    const HRESULT result =
        walk->TakeNext(name.data(), static_cast<std::uint32_t>(name.size()), &item, &units);
    if (result == E_BOUNDS) return S_OK;
    if (result != S_OK) return result;
    names->emplace_back(name.data(), units);
  }
}

TEST(VornStream, ALoadCheckedOnTheWalkReadsTheFileOnce) {
  // Larger than the reader's window, with a name longer than half of it.
  const Bytes good = Encoded(3000, 50, 1234);
  ASSERT_GT(good.size(), std::size_t{512} << 10);
  for (const std::uint32_t flags : {kLoadCheckFirst, kLoadCheckOnWalk}) {
    SCOPED_TRACE(flags);
    MemorySource source(good);
    StorePtr store = NewStore();
    ASSERT_EQ(StreamOf(*store)->LoadFrom(&source, flags), S_OK);
    std::vector<WideString> names;
    ASSERT_EQ(WalkAll(*store, &names), S_OK);
    ASSERT_EQ(names.size(), 3000u);
    EXPECT_TRUE(names[1234] == NameOf(1234, 70000));
    EXPECT_TRUE(names[2999] == NameOf(2999, 50));
    // Once, the header twice (the load looks at it first), or twice.
    if (flags == kLoadCheckOnWalk) {
      EXPECT_EQ(source.bytesRead, good.size() + vorn::kHeaderSize);
    } else {
      EXPECT_GE(source.bytesRead, 2 * good.size());
    }
  }
}

using Damage = void (*)(Bytes*);

// Each damage found by the walk checked on the way, with the result and the
// place a load checked first gives.
TEST(VornStream, TheWalkFindsDamageWhereACheckFirstFindsIt) {
  const Bytes good = Encoded(3000, 50);
  constexpr std::size_t kEntry = 100 + 2 * 50;
  constexpr std::size_t kEntry2000 = 16 + 2000 * kEntry;
  const struct Case {
    const char* what;
    Damage damage;
  } cases[] = {
      {"one changed byte", [](Bytes* b) { (*b)[kEntry2000 + 30] ^= 1; }},
      {"NUL in a name",
       [](Bytes* b) { (*b)[kEntry2000 + 110] = (*b)[kEntry2000 + 111] = 0, *b = WithChecksum(*b); }},
      {"pointer slot", [](Bytes* b) { (*b)[kEntry2000 + 56] = 1, *b = WithChecksum(*b); }},
      {"a name running past the end",
       [](Bytes* b) { PutU32(b, kEntry2000 + 96, 1u << 30), *b = WithChecksum(*b); }},
      {"count one over", [](Bytes* b) { PutU32(b, 12, 3001), *b = WithChecksum(*b); }},
      {"count one short", [](Bytes* b) { PutU32(b, 12, 2999), *b = WithChecksum(*b); }},
      {"cut in an entry", [](Bytes* b) { b->resize(kEntry2000 + 50); }},
      {"no entry, a trailing byte",
       [](Bytes* b) { b->resize(21), PutU32(b, 12, 0), *b = WithChecksum(*b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = good;
    c.damage(&damaged);
    // Checked first: the load fails, and says where.
    MemorySource first(damaged);
    StorePtr checked = NewStore();
    const HRESULT expected = StreamOf(*checked)->LoadFrom(&first, kLoadCheckFirst);
    ASSERT_TRUE(FAILED(expected));
    std::uint32_t whole[2] = {};
    std::uint32_t count[2] = {};
    const HRESULT place = testing::DamageOf(*checked)->GetDamagePlace(&whole[0], &count[0]);
    // On the walk: the load or a step of the walk fails the same way.
    MemorySource once(damaged);
    StorePtr walked = NewStore();
    HRESULT result = StreamOf(*walked)->LoadFrom(&once, kLoadCheckOnWalk);
    std::vector<WideString> names;
    if (SUCCEEDED(result)) result = WalkAll(*walked, &names);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(testing::DamageOf(*walked)->GetDamagePlace(&whole[1], &count[1]), place);
    EXPECT_EQ(whole[1], whole[0]);
    EXPECT_EQ(count[1], count[0]);
    EXPECT_LE(once.bytesRead, damaged.size() + vorn::kHeaderSize);
  }
}

}  // namespace
}  // namespace trelmox

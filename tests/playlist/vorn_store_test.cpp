/*
 * Exercises the store component through its COM-style interface: creation and reference counting,
 * creation through CoCreateInstance after registration, calls made by table slot number, refusal
 * of null or out-of-range arguments, copying of added records, insertion by position, cursor
 * movement, and adds from two threads at once. Stores come from CreateVornStore, CoCreateInstance
 * or NewStore, and the fixture's TearDown checks that VornStoreObjectCount is back to zero, so
 * each test must release every store it makes. Add and RunOnTwoThreads are shared helpers for the
 * tests.
 */
#include "playlist/vorn_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <thread>
#endif

#include "platform/com.h"
#include "playlist/playlist_store.h"
#include "store_ptr.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using testing::CountOf;
using testing::GetCurrent;
using testing::NewStore;
using testing::PatternItem;
using testing::RemainingNames;
using testing::SameRecord;

using Names = std::vector<WideString>;

// Builds a patterned record naming `name` and adds it at `position`; the default -1 appends, as
// EntriesFollowAddOrderAndPositions shows.
HRESULT Add(IPlaylistStore& store, const WideString& name, std::int32_t position = -1) {
  PlaylistItem item = PatternItem(1);
  // The copy gives the record a writable buffer that lives until AddItem returns.
  WideString copy = name;
  item.fileName = copy.data();
  return store.AddItem(&item, position);
}

// Runs work(first) and work(second) on two threads at once. The Windows
// build's C++ runtime (the compiler's win32 thread model) has no std::thread.
template <typename Work>
void RunOnTwoThreads(Work& work, WideChar first, WideChar second) {
#ifdef _WIN32
  // Carries one thread's work object and tag; Run adapts them to the Windows thread entry
  // signature.
  struct Job {
    Work* work;
    WideChar tag;
    static DWORD WINAPI Run(void* job) {
      auto* self = static_cast<Job*>(job);
      (*self->work)(self->tag);
      return 0;
    }
  };
  // The jobs live in this frame until both threads are waited on, so the pointers handed to
  // CreateThread stay valid.
  Job jobs[] = {{&work, first}, {&work, second}};
  HANDLE threads[2] = {};
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, &Job::Run, &jobs[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  // TRUE waits for both threads, with no timeout, before their handles are closed.
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
#else
  // std::thread copies `work`, but a lambda that captures by reference still shares the store
  // across both copies.
  std::thread one(work, first);
  std::thread two(work, second);
  one.join();
  two.join();
#endif
}

class VornStoreTest : public ::testing::Test {
 protected:
  // A nonzero count means some test kept a reference, so the object was never destroyed.
  void TearDown() override { EXPECT_EQ(VornStoreObjectCount(), 0) << "a store was not released"; }
};

TEST_F(VornStoreTest, InterfacesAndReferenceCounting) {
  void* object = nullptr;
  ASSERT_EQ(CreateVornStore(IID_IUnknown, &object), S_OK);
  auto* unknown = static_cast<IUnknown*>(object);
  EXPECT_EQ(VornStoreObjectCount(), 1);

  void* store = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IPlaylistStore, &store), S_OK);
  EXPECT_EQ(store, object);  // one object, one identity
  // Creation gave one reference and QueryInterface a second, so this AddRef returns 3.
  EXPECT_EQ(unknown->AddRef(), 3u);
  EXPECT_EQ(unknown->Release(), 2u);

  const IID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // `none` starts non-null so the test can see that a failed QueryInterface clears it.
  void* none = &store;
  EXPECT_EQ(unknown->QueryInterface(other, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // Releasing both remaining references destroys the object, which brings the object count to 0.
  EXPECT_EQ(static_cast<IPlaylistStore*>(store)->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(VornStoreObjectCount(), 0);

  none = &store;
  // A failed creation also leaves no object behind and clears the output.
  EXPECT_EQ(CreateVornStore(other, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(CreateVornStore(IID_IPlaylistStore, nullptr), E_POINTER);
}

TEST_F(VornStoreTest, CreatedThroughComOnceRegistered) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // Registration must come before CoCreateInstance can find CLSID_PlaylistStore.
  RegisterVornStore();
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_PlaylistStore, nullptr, CLSCTX_ALL, IID_IPlaylistStore, &object),
            S_OK);
  StorePtr store(static_cast<IPlaylistStore*>(object));
  EXPECT_EQ(CountOf(*store), 0u);
  // The store is released while COM is still initialized, before CoUninitialize.
  store.reset();
  CoUninitialize();
}

// The interface as the component's clients see it: a table of slots, known
// by number only. IUnknown's three come first, then these, in this order.
enum Slot : std::size_t {
  // QueryInterface, AddRef and Release fill slots 0 to 2, so GetCount is 6, AddItem 7,
  // GetCurrentItem 12, Load 13 and Save 14; inserting or reordering a member shifts every slot
  // after it.
  kMoveNext = 3,
  kNotUsed1,
  kNotUsed2,
  kGetCount,
  kAddItem,
  kNotUsed3,
  kNotUsed4,
  kNotUsed5,
  kNotUsed6,
  kGetCurrentItem,
  kLoad,
  kSave,
};

// Calls `slot` of the store's table as a client does that knows the method
// there by its place alone.
template <typename... Args>
HRESULT CallSlot(IPlaylistStore& store, Slot slot, Args... args) {
  using Method = HRESULT(STDMETHODCALLTYPE*)(IPlaylistStore*, Args...);
  // Reads the object's first word as a pointer to its method table, which relies on the table
  // pointer sitting at offset zero.
  const Method* table = *reinterpret_cast<const Method* const*>(&store);
  // The store is passed as the explicit first argument, in the interface's calling convention.
  return table[slot](&store, args...);
}

TEST_F(VornStoreTest, EachSlotOfTheTableIsItsMethod) {
  testing::TempDir dir;
  const WideString path = testing::Wide(dir.File("list.vorn"));
  StorePtr store = NewStore();
  ASSERT_EQ(Add(*store, WIDE("a")), S_OK);

  // The slots without arguments: the unused ones answer E_NOTIMPL.
  const struct {
    Slot slot;
    HRESULT result;
  } plain[] = {{kNotUsed1, E_NOTIMPL}, {kNotUsed2, E_NOTIMPL}, {kNotUsed3, E_NOTIMPL},
               {kNotUsed4, E_NOTIMPL}, {kNotUsed5, E_NOTIMPL}, {kNotUsed6, E_NOTIMPL}};
  // Only slots that take no arguments are called this way.
  for (const auto& c : plain) EXPECT_EQ(CallSlot(*store, c.slot), c.result) << c.slot;

  PlaylistItem item = PatternItem(2);
  WideString name = WIDE("b");
  item.fileName = name.data();
  EXPECT_EQ(CallSlot(*store, kAddItem, &item, std::int32_t{-1}), S_OK);
  std::uint32_t count = 0;
  EXPECT_EQ(CallSlot(*store, kGetCount, &count), S_OK);
  EXPECT_EQ(count, 2u);
  PlaylistItem current{};
  ASSERT_EQ(CallSlot(*store, kGetCurrentItem, &current), S_OK);
  EXPECT_TRUE(WideString(current.fileName) == WIDE("a"));
  // The name GetCurrentItem hands out belongs to the caller and is freed with CoTaskMemFree.
  CoTaskMemFree(current.fileName);
  EXPECT_EQ(CallSlot(*store, kMoveNext), S_OK);
  EXPECT_TRUE(GetCurrent(*store).name == WIDE("b"));

  EXPECT_EQ(CallSlot(*store, kSave, path.c_str(), std::int32_t{0}), S_OK);
  StorePtr loaded = NewStore();
  EXPECT_EQ(CallSlot(*loaded, kLoad, path.c_str()), S_OK);
  EXPECT_TRUE(RemainingNames(*loaded) == (Names{WIDE("a"), WIDE("b")}));
}

TEST_F(VornStoreTest, NewInstanceIsEmpty) {
  StorePtr store = NewStore();
  EXPECT_EQ(CountOf(*store), 0u);
  PlaylistItem item;
  // Filling with 0xAB lets the memcmp below catch any write made by the failing GetCurrentItem.
  std::memset(&item, 0xAB, sizeof item);
  PlaylistItem before = item;
  EXPECT_EQ(store->GetCurrentItem(&item), E_BOUNDS);
  EXPECT_EQ(std::memcmp(&item, &before, sizeof item), 0);
  EXPECT_EQ(store->MoveNext(), S_FALSE);
}

TEST_F(VornStoreTest, NullAndOutOfRangeArgumentsAreRefused) {
  StorePtr store = NewStore();
  ASSERT_EQ(Add(*store, WIDE("a")), S_OK);
  PlaylistItem item = PatternItem(0);
  EXPECT_EQ(store->AddItem(nullptr, -1), E_POINTER);
  EXPECT_EQ(store->AddItem(&item, -1), E_POINTER);     // null fileName
  // With a count of 1, positions 0 and 1 are valid and -1 appends; 2 lies past the count.
  EXPECT_EQ(Add(*store, WIDE("b"), 2), E_INVALIDARG);  // past count
  EXPECT_EQ(Add(*store, WIDE("b"), -2), E_INVALIDARG);
  EXPECT_EQ(Add(*store, WIDE("b"), INT32_MIN), E_INVALIDARG);
  EXPECT_EQ(CountOf(*store), 1u);
  EXPECT_EQ(store->GetCount(nullptr), E_POINTER);
  EXPECT_EQ(store->GetCurrentItem(nullptr), E_POINTER);
  EXPECT_EQ(store->Load(nullptr), E_POINTER);
  EXPECT_EQ(store->Save(nullptr, 0), E_POINTER);
  EXPECT_EQ(store->Save(WIDE("/nonexistent/never-written.vorn"), 1), E_INVALIDARG);
  EXPECT_EQ(RemainingNames(*store), Names{WIDE("a")});
}

TEST_F(VornStoreTest, AddItemKeepsCopiesOfRecordAndName) {
  StorePtr store = NewStore();
  PlaylistItem item = PatternItem(7);
  WideString name = WIDE("C:\\clips\\\u00E9t\u00E9 \U0001F3A5.mp4");
  const WideString original = name;
  item.fileName = name.data();
  const PlaylistItem added = item;
  ASSERT_EQ(store->AddItem(&item, -1), S_OK);
  // The caller reuses its record and buffer at once.
  std::memset(&item, 0, sizeof item);
  // Overwriting the caller's buffer proves the store kept its own copy of the name.
  for (WideChar& c : name) c = WIDE('#');
  item.fileName = name.data();

  const testing::Current current = GetCurrent(*store);
  ASSERT_EQ(current.result, S_OK);
  EXPECT_TRUE(SameRecord(current.item, added));
  EXPECT_EQ(current.name, original);
}

TEST_F(VornStoreTest, EntriesFollowAddOrderAndPositions) {
  StorePtr store = NewStore();
  ASSERT_EQ(Add(*store, WIDE("b")), S_OK);
  ASSERT_EQ(Add(*store, WIDE("d")), S_OK);
  // Trace: b, d, then a at 0 gives a b d; c at 2 gives a b c d; e at 4, equal to the count, gives
  // a b c d e.
  ASSERT_EQ(Add(*store, WIDE("a"), 0), S_OK);
  ASSERT_EQ(Add(*store, WIDE("c"), 2), S_OK);
  ASSERT_EQ(Add(*store, WIDE("e"), 4), S_OK);  // position == count appends
  ASSERT_EQ(Add(*store, WIDE("")), S_OK);      // an empty name is a name
  EXPECT_EQ(CountOf(*store), 6u);
  EXPECT_EQ(RemainingNames(*store),
            (Names{WIDE("a"), WIDE("b"), WIDE("c"), WIDE("d"), WIDE("e"), WIDE("")}));
}

TEST_F(VornStoreTest, CursorVisitsEveryEntryOnceThenStops) {
  StorePtr store = NewStore();
  for (std::uint8_t i = 0; i < 3; ++i) {
    PlaylistItem item = PatternItem(i);
    WideString name(1, static_cast<WideChar>(WIDE('x') + i));
    item.fileName = name.data();
    ASSERT_EQ(store->AddItem(&item, -1), S_OK);
  }
  for (std::uint8_t i = 0; i < 3; ++i) {
    const testing::Current current = GetCurrent(*store);
    ASSERT_EQ(current.result, S_OK);
    EXPECT_TRUE(SameRecord(current.item, PatternItem(i)));
    EXPECT_EQ(current.name, WideString(1, static_cast<WideChar>(WIDE('x') + i)));
    // Asking again gives the same entry: only MoveNext moves.
    EXPECT_EQ(GetCurrent(*store).name, current.name);
    // Stepping from the last entry to past the end still returns S_OK; only later steps return
    // S_FALSE.
    EXPECT_EQ(store->MoveNext(), S_OK);  // also from the last entry to the end
  }
  EXPECT_EQ(GetCurrent(*store).result, E_BOUNDS);
  EXPECT_EQ(store->MoveNext(), S_FALSE);
  EXPECT_EQ(store->MoveNext(), S_FALSE);
  // An entry added at the end is where the cursor now stands.
  ASSERT_EQ(Add(*store, WIDE("later")), S_OK);
  EXPECT_EQ(RemainingNames(*store), Names{WIDE("later")});
}

// The store is registered for use from any thread: calls from two threads
// at once each take effect whole.
TEST_F(VornStoreTest, ConcurrentCallsOnOneInstanceStayWhole) {
  StorePtr store = NewStore();
  constexpr int kPerThread = 3000;
  auto addMany = [&](WideChar tag) {
    for (int i = 0; i < kPerThread; ++i) {
      WideString name(1, tag);
      // Tag, i % 10 and the unit 0x100 + i / 10 make each name unique; i = 1234 gives '4' and
      // 0x100 + 123.
      name += static_cast<WideChar>(WIDE('0') + i % 10);
      name += static_cast<WideChar>(0x100 + i / 10);
      PlaylistItem item = PatternItem(2);
      item.fileName = name.data();
      // Every third add inserts at the front, so inserts and appends from both threads interleave.
      ASSERT_EQ(store->AddItem(&item, i % 3 == 0 ? 0 : -1), S_OK);
      std::uint32_t count = 0;
      // Count reads run between the other thread's writes.
      ASSERT_EQ(store->GetCount(&count), S_OK);
    }
  };
  RunOnTwoThreads(addMany, WIDE('a'), WIDE('b'));
  ASSERT_EQ(CountOf(*store), 2u * kPerThread);
  const Names names = RemainingNames(*store);
  // A set the size of the count shows that no add was lost, duplicated or torn.
  EXPECT_EQ(std::set<WideString>(names.begin(), names.end()).size(), 2u * kPerThread);
}

}  // namespace
}  // namespace trelmox

// The store when memory runs out: each operation that allocates is run with
// its first, a middle and its last allocation failing. The method answers
// E_OUTOFMEMORY and the store is as it was: the same count, the same entry
// at the cursor, the same bytes when saved, and the same operation succeeds
// once memory is there again. A failed save leaves its destination alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "allocation_watch.h"
#include "playlist/vorn_store.h"
#include "store_ptr.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using testing::AllocationFailure;
using testing::CountOf;
using testing::GetCurrent;
using testing::Listing;
using testing::NewStore;
using testing::PatternItem;
using testing::ReadBytes;
using testing::TempDir;
using testing::Wide;
using testing::WriteBytes;

// Nothing the test itself does while an allocation is to fail may allocate:
// the names and paths the operations take are made before. An entry takes
// 1,000 bytes, so that four fill the first block and a fifth needs another.
HRESULT Add(IPlaylistStore& store, std::int32_t position) {
  static WideString name(450, WIDE('v'));
  PlaylistItem item = PatternItem(7);
  item.fileName = name.data();
  return store.AddItem(&item, position);
}

// A file of the test's folder, by both its names.
struct Path {
  std::string narrow;
  WideString wide;
};

// Files the operations read and write.
struct Files {
  Path loaded;       // a playlist some stores start from
  Path other;        // a second playlist, which Load replaces them with
  Path destination;  // where Save writes, holding `other`'s bytes before
};

// The playlist a store starts with: entries added one by one, so that they
// fill one block, or a file loaded.
void StartAdded(IPlaylistStore& store, const Files&) {
  for (std::int32_t i = 0; i < 4; ++i) ASSERT_EQ(Add(store, -1), S_OK);
  ASSERT_EQ(store.MoveNext(), S_OK);  // the cursor on the second entry
}

void StartLoaded(IPlaylistStore& store, const Files& files) {
  ASSERT_EQ(store.Load(files.loaded.wide.c_str()), S_OK);
}

struct Operation {
  const char* what;
  void (*start)(IPlaylistStore&, const Files&);
  HRESULT (*run)(IPlaylistStore&, const Files&);
};

const Operation kOperations[] = {
    {"AddItem at the end", StartAdded,
     [](IPlaylistStore& store, const Files&) { return Add(store, -1); }},
    {"AddItem inside a block", StartAdded,
     [](IPlaylistStore& store, const Files&) { return Add(store, 2); }},
    {"AddItem to a loaded playlist", StartLoaded,
     [](IPlaylistStore& store, const Files&) { return Add(store, 2); }},
    {"Load", StartAdded,
     [](IPlaylistStore& store, const Files& files) {
       return store.Load(files.other.wide.c_str());
     }},
    {"Load over a loaded playlist", StartLoaded,
     [](IPlaylistStore& store, const Files& files) {
       return store.Load(files.other.wide.c_str());
     }},
    {"Save", StartAdded,
     [](IPlaylistStore& store, const Files& files) {
       return store.Save(files.destination.wide.c_str(), 0);
     }},
    {"Save of a loaded playlist", StartLoaded,
     [](IPlaylistStore& store, const Files& files) {
       return store.Save(files.destination.wide.c_str(), 0);
     }},
};

// What can be seen of a store from outside: its count, the entry at its
// cursor and its bytes when saved (to a file of the folder, then removed).
struct Seen {
  std::uint32_t count;
  WideString current;
  std::string bytes;
};

class StoreMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, name] : {std::pair{&files_.loaded, "loaded.vorn"},
                                     std::pair{&files_.other, "other.vorn"},
                                     std::pair{&files_.destination, "destination.vorn"}}) {
      *path = {dir_.File(name), Wide(dir_.File(name))};
    }
    StorePtr store = NewStore();
    StartAdded(*store, files_);
    ASSERT_EQ(store->Save(files_.loaded.wide.c_str(), 0), S_OK);
    ASSERT_EQ(Add(*store, 0), S_OK);
    ASSERT_EQ(store->Save(files_.other.wide.c_str(), 0), S_OK);
  }
  void TearDown() override { EXPECT_EQ(VornStoreObjectCount(), 0) << "a store was not released"; }

  // A new store started as `operation` wants, with the destination reset.
  StorePtr Start(const Operation& operation) {
    WriteBytes(files_.destination.narrow, ReadBytes(files_.other.narrow));
    StorePtr store = NewStore();
    operation.start(*store, files_);
    return store;
  }

  Seen Look(IPlaylistStore& store) {
    Seen seen{CountOf(store), GetCurrent(store).name, {}};
    const std::string path = dir_.File("look.vorn");
    EXPECT_EQ(store.Save(Wide(path).c_str(), 0), S_OK);
    seen.bytes = ReadBytes(path);
    std::remove(path.c_str());
    return seen;
  }

  TempDir dir_;
  Files files_;
};

void ExpectSame(const Seen& seen, const Seen& expected, const std::string& where) {
  EXPECT_EQ(seen.count, expected.count) << where;
  EXPECT_TRUE(seen.current == expected.current) << where;
  EXPECT_TRUE(seen.bytes == expected.bytes) << where;
}

TEST_F(StoreMemoryTest, AnAllocationThatFailsLeavesTheStoreAsItWas) {
  for (const Operation& operation : kOperations) {
    // The allocations the operation makes, and what it leaves, when none
    // fails. A first run warms what the process keeps from one run to the
    // next (the names of the files an interrupt removes), as for the runs
    // below.
    std::size_t allocations = 0;
    Seen before;
    Seen after;
    {
      StorePtr store = Start(operation);
      before = Look(*store);
      ASSERT_EQ(operation.run(*store, files_), S_OK) << operation.what;
      store = Start(operation);
      {
        AllocationFailure counting(0);
        ASSERT_EQ(operation.run(*store, files_), S_OK) << operation.what;
        allocations = counting.count();
      }
      after = Look(*store);
    }
    ASSERT_GT(allocations, 0u) << operation.what;
    const std::string destination = ReadBytes(files_.other.narrow);
    const std::vector<std::string> listing = Listing(dir_.path());

    for (const std::size_t failing : std::set<std::size_t>{1, (allocations + 1) / 2, allocations}) {
      const std::string where = std::string(operation.what) + ", allocation " +
                                std::to_string(failing) + " of " + std::to_string(allocations);
      StorePtr store = Start(operation);
      HRESULT result = S_OK;
      std::size_t made = 0;
      {
        AllocationFailure failure(failing);
        result = operation.run(*store, files_);
        made = failure.count();
      }
      ASSERT_GE(made, failing) << where;
      EXPECT_EQ(result, E_OUTOFMEMORY) << where;
      EXPECT_TRUE(ReadBytes(files_.destination.narrow) == destination) << where;
      EXPECT_EQ(Listing(dir_.path()), listing) << where;
      ExpectSame(Look(*store), before, where);
      // Nothing half done stays behind to spoil the next try.
      WriteBytes(files_.destination.narrow, destination);
      EXPECT_EQ(operation.run(*store, files_), S_OK) << where;
      ExpectSame(Look(*store), after, where);
    }
  }
}

}  // namespace
}  // namespace trelmox

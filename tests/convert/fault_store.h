#pragma once
// A playlist store that fails on command, registered in place of ours for the
// length of a test. It forwards every call to a real store and counts its live
// instances, so tests can check that each conversion releases what it made.

#include <cstdint>

#include "platform/com.h"

namespace trelmox::testing {

struct StoreFaults {
  bool create = false;
  bool load = false;
  bool loadOutOfMemory = false;  // Load reports E_OUTOFMEMORY
  bool getCount = false;
  bool getCurrentItem = false;
  bool moveNext = false;
  HRESULT failWith = E_FAIL;  // what the failing GetCount, GetCurrentItem and MoveNext return
  bool save = false;
  // Once loaded, the file's next-to-last byte (in its last name, or the
  // last record) changes in place, as another program that ignores holds
  // might change it.
  bool changeAfterLoad = false;
  int addItemAt = -1;  // the 0-based AddItem call that fails (E_OUTOFMEMORY); -1: none
  // GetCurrentItem runs out of memory (throws std::bad_alloc) on this
  // 0-based call; -1: never.
  int outOfMemoryAt = -1;
};

class ScopedFaultStore {
 public:
  explicit ScopedFaultStore(const StoreFaults& faults);
  ~ScopedFaultStore();
  ScopedFaultStore(const ScopedFaultStore&) = delete;
  ScopedFaultStore& operator=(const ScopedFaultStore&) = delete;

  // Instances created and not yet released.
  static int LiveInstances();

 private:
  ClassCreator previous_;
};

}  // namespace trelmox::testing

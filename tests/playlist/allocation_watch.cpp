/*
 * Replaces the global operator new and delete with malloc-backed versions that write each
 * request's size in a header before the block, so g_live always holds the requested bytes not yet
 * freed. While g_watching is set, each allocation raises g_largest and g_peak, the latter measured
 * above the g_base captured when the watch began. While g_counting is set, each allocation bumps
 * g_count and the one whose number equals g_failing gets null before malloc is called. All of this
 * is process-wide, so constructing a second watch or failure resets the counts of the first.
 */
#include "allocation_watch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Every block carries its size in front, so that delete knows what leaves.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_base{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_largest{0};

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_count{0};
std::atomic<std::size_t> g_failing{0};

// On failure compare_exchange_weak reloads `seen`, so the loop ends once the store succeeds or
// another thread has put a value at least as large; target is never lowered.
void RaiseTo(std::atomic<std::size_t>& target, std::size_t value) {
  std::size_t seen = target.load();
  while (value > seen && !target.compare_exchange_weak(seen, value)) {
  }
}

void* Allocate(std::size_t size) noexcept {
  // The count is taken before the comparison: with failing 3, the third call returns null; failing
  // 0 never matches, since count plus one is at least 1. A failed call touches no live bytes.
  if (g_counting.load() && g_count.fetch_add(1) + 1 == g_failing.load()) return nullptr;
  void* raw = std::malloc(size + kHeader);
  if (raw == nullptr) return nullptr;
  *static_cast<std::size_t*>(raw) = size;
  const std::size_t live = g_live.fetch_add(size) + size;
  if (g_watching.load()) {
    RaiseTo(g_largest, size);
    const std::size_t base = g_base.load();
    // Example: base 1000 and live 1500 raise peak to at least 500; live can drop below base when
    // blocks from before the watch are freed, and that case is skipped.
    if (live > base) RaiseTo(g_peak, live - base);
  }
  return static_cast<char*>(raw) + kHeader;
}

void Free(void* memory) noexcept {
  if (memory == nullptr) return;
  void* raw = static_cast<char*>(memory) - kHeader;
  // Only the requested size is subtracted, matching what Allocate added; the header never counts.
  g_live.fetch_sub(*static_cast<std::size_t*>(raw));
  std::free(raw);
}

void* AllocateOrThrow(std::size_t size) {
  void* memory = Allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
// The nothrow forms pass the chosen failure on as null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { Free(memory); }
void operator delete[](void* memory) noexcept { Free(memory); }
// The size argument is ignored; the header gives the size instead.
void operator delete(void* memory, std::size_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Free(memory); }

namespace trelmox::testing {

AllocationWatch::AllocationWatch() {
  g_largest = 0;
  g_peak = 0;
  // Peak counts only growth beyond the bytes already live here.
  g_base = g_live.load();
  g_watching = true;
}

// Only stops updating; largest and peak keep their values until the next watch resets them.
AllocationWatch::~AllocationWatch() { g_watching = false; }

std::size_t AllocationWatch::largest() const { return g_largest.load(); }
std::size_t AllocationWatch::peak() const { return g_peak.load(); }

AllocationFailure::AllocationFailure(std::size_t failing) {
  // Reset before counting starts, so the first allocation counted is number 1.
  g_count = 0;
  g_failing = failing;
  g_counting = true;
}

AllocationFailure::~AllocationFailure() { g_counting = false; }

std::size_t AllocationFailure::count() const { return g_count.load(); }

}  // namespace trelmox::testing

/*
 * Counts, by file identity, the opens this process has noted for reading, in a fixed table of
 * slots under one lock. The first open of an identity also takes an os::MarkReading mark, dropped
 * when its count returns to zero. Each successful NoteReading wants one EndReading.
 */
#include "platform/sources.h"

#include <mutex>

#include "platform/mutex.h"

namespace trelmox::platform {
namespace {

// A conversion reads one file; the COM server's clients a few at once.
constexpr int kSlots = 64;

// A slot with opens 0 is free; its identity and mark are then stale, so every lookup tests opens
// first.
struct Slot {
  os::FileIdentity identity;
  int opens = 0;
  os::ReadingMark mark;  // while opens > 0
};

Mutex g_lock;
Slot g_slots[kSlots];

}  // namespace

bool NoteReading(const os::FileIdentity& identity) {
  const std::lock_guard<Mutex> hold(g_lock);
  Slot* free = nullptr;
  for (Slot& slot : g_slots) {
    if (slot.opens > 0 && slot.identity == identity) {
      ++slot.opens;
      return true;
    }
    // The loop keeps going after the first free slot so an existing entry later wins: slot 0 free,
    // slot 5 holding the identity, gives slot 5 two opens.
    if (slot.opens == 0 && free == nullptr) free = &slot;
  }
  os::ReadingMark mark;
  // A full table or a failed mark changes nothing.
  if (free == nullptr || !os::MarkReading(identity, &mark)) return false;
  *free = {identity, 1, mark};
  return true;
}

void EndReading(const os::FileIdentity& identity) {
  const std::lock_guard<Mutex> hold(g_lock);
  for (Slot& slot : g_slots) {
    if (slot.opens > 0 && slot.identity == identity) {
      if (--slot.opens == 0) os::Unmark(&slot.mark);
      return;
    }
  }
}

bool RefuseIfBeingRead(const os::FileFacts& facts, Failure* failure) {
  if (facts.kind == os::FileKind::kMissing) return true;
  const std::lock_guard<Mutex> hold(g_lock);
  bool read = os::MarkedReading(facts.identity);
  // Both the process-wide marks and this table count.
  for (const Slot& slot : g_slots) read = read || (slot.opens > 0 && slot.identity == facts.identity);
  if (!read) return true;
  *failure = {0, Refusal::kSameAsSource};
  return false;
}

}  // namespace trelmox::platform

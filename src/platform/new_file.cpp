// The new file of a replacement: the temporary-name rule, the list of names
// to remove on an interrupt, and the one loop that takes a free name. Only
// the random bits and the interrupt hook come from the system.

#include "platform/new_file.h"

#include <atomic>
#include <utility>

#include "platform/destination.h"

namespace trelmox::platform {
namespace {

// A clash is rare; this many in a row means something else is wrong.
constexpr int kAttempts = 100;

// Interrupts wait while it lives, and come when it goes, on every path out.
class InterruptsDeferred {
 public:
  InterruptsDeferred() { os::DeferInterrupts(true); }
  ~InterruptsDeferred() { os::DeferInterrupts(false); }
  InterruptsDeferred(const InterruptsDeferred&) = delete;
  InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;
};

// The interrupt handler's view of the temporary files. A slot's target is
// written only while the slot is being filled, and read only by the handler
// once it has claimed a ready slot, so neither sees the other's half-done
// work: on POSIX the handler interrupts the one thread, on Windows it runs on
// a thread of its own.
enum SlotState : int { kFree, kFilling, kReady, kRemoving };

struct CleanupSlot {
  std::atomic<int> state{kFree};
  os::Handle folder = os::kNoHandle;
  os::NativeName target;
};

constexpr int kCleanupSlots = 8;
CleanupSlot g_cleanup[kCleanupSlots];

// Registers the temporary file `name` in `place`'s folder for removal,
// before it exists; the slot, or -1 when every slot is taken. The target is
// made before a slot is claimed, so that memory running out leaves no slot
// claimed for ever.
int RegisterForCleanup(const os::Place& place, const os::NativeName& name) {
  os::NativeName target = os::CleanupTarget(place, name);
  for (int i = 0; i < kCleanupSlots; ++i) {
    CleanupSlot& slot = g_cleanup[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
      continue;
    }
    slot.folder = place.folder.get();
    slot.target = std::move(target);
    slot.state.store(kReady, std::memory_order_release);
    return i;
  }
  return -1;
}

// A slot that the handler is removing stays its own: the process is ending.
void UnregisterCleanup(int slot) {
  if (slot < 0 || slot >= kCleanupSlots) return;
  int expected = kReady;
  g_cleanup[slot].state.compare_exchange_strong(expected, kFree, std::memory_order_acq_rel);
}

// Set once a new file has taken its name (NewFile::Publish): the process
// finishes its folder sync and its report.
std::atomic<bool> g_committed{false};

// The interrupt hook: false, to let the process finish, once committed.
bool RemoveRegisteredFiles() {
  if (g_committed.load(std::memory_order_acquire)) return false;
  for (CleanupSlot& slot : g_cleanup) {
    int expected = kReady;
    if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acq_rel)) {
      os::RemoveInCleanup(slot.folder, slot.target.c_str());
    }
  }
  return true;
}

}  // namespace

os::NativeName TemporaryNameFor(const os::NativeName& name) {
  constexpr std::size_t kMaxName = 255;
  static constexpr char kTail[] = ".trelmox-tmp-";
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::uint64_t kAlphabetSize = sizeof(kAlphabet) - 1;
  os::NativeName tail(kTail, kTail + sizeof(kTail) - 1);
  std::uint64_t bits = os::RandomBits();
  for (int i = 0; i < 6; ++i) {
    tail.push_back(static_cast<os::NativeChar>(kAlphabet[bits % kAlphabetSize]));
    bits /= kAlphabetSize;
  }
  return name.size() + tail.size() <= kMaxName ? name + tail : tail;
}

template <typename Take>
bool NewFile::TakeTemporaryName(const os::Place& place, Failure* failure, Take take) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    os::NativeName name = TemporaryNameFor(place.name);
    const int slot = RegisterForCleanup(place, name);
    if (slot < 0) return FailAs({0, Refusal::kTooManyNewFiles}, failure);
    switch (take(name, failure)) {
      case os::Naming::kDone:
        // A move, which cannot run out of memory: the file exists now, and
        // only this name lets Discard remove it.
        temporaryName_ = std::move(name);
        cleanupSlot_ = slot;
        return true;
      case os::Naming::kTaken:
        UnregisterCleanup(slot);
        break;
      case os::Naming::kFailed:
        UnregisterCleanup(slot);
        return false;
    }
  }
  return FailAs({0, Refusal::kNoFreeTemporaryName}, failure);
}

bool NewFile::Create(const os::Place& place, Failure* failure) {
  g_committed.store(false, std::memory_order_release);
  bool offered = false;
  if (!os::OpenUnnamed(place, &handle_, &offered, failure)) return false;
  if (offered) return true;
  return TakeTemporaryName(place, failure, [&](const os::NativeName& name, Failure* why) {
    return os::CreateNamed(place, name, &handle_, why);
  });
}

bool NewFile::Publish(const os::Place& place, const std::optional<os::FileIdentity>& source,
                      Failure* failure) {
  // An interrupt that comes while the name is given waits for the outcome:
  // it ends the process when the name could not be given, and is too late
  // once it was.
  const InterruptsDeferred deferred;
  const bool named = GiveName(place, source, failure);
  if (named) g_committed.store(true, std::memory_order_release);
  return named;
}

bool NewFile::GiveName(const os::Place& place, const std::optional<os::FileIdentity>& source,
                       Failure* failure) {
  if (temporaryName_.empty()) {
    // The unnamed file: straight to the destination's name when it is free.
    switch (os::NameUnnamed(handle_, place, place.name, failure)) {
      case os::Naming::kDone:
        return true;
      case os::Naming::kFailed:
        return false;
      case os::Naming::kTaken:
        break;
    }
    // Taken: the file gets a temporary name first, to be moved over it.
    const auto name = [&](const os::NativeName& temporary, Failure* why) {
      return os::NameUnnamed(handle_, place, temporary, why);
    };
    if (!TakeTemporaryName(place, failure, name)) return false;
  }
  return TakePlace(place, source, failure);
}

// Moves the file from its temporary name to `place`'s, by an exchange where
// there is one: what is displaced then has the temporary name, and goes, or
// takes its name back when it may not be replaced.
bool NewFile::TakePlace(const os::Place& place, const std::optional<os::FileIdentity>& source,
                        Failure* failure) {
  os::FileFacts displaced;
  switch (os::ExchangeNames(place, temporaryName_, &displaced, failure)) {
    case os::Exchange::kFailed:
      return false;
    case os::Exchange::kNothingThere:
    case os::Exchange::kUnsupported:
      if (!os::MoveOver(place, temporaryName_, failure)) return false;
      break;
    case os::Exchange::kDone:
      if (!CanBeReplaced(displaced.kind, failure) || !RefuseIfSource(displaced, source, failure)) {
        Failure notBack;
        if (os::ExchangeNames(place, temporaryName_, &displaced, &notBack) != os::Exchange::kDone) {
          // The displaced file keeps the temporary name, never removed.
          Named();
        }
        return false;
      }
      os::DiscardNew(os::kNoHandle, place, temporaryName_);  // the old file
      break;
  }
  Named();
  return true;
}

// The temporary name is no longer the new file's.
void NewFile::Named() {
  UnregisterCleanup(std::exchange(cleanupSlot_, -1));
  temporaryName_.clear();
}

void NewFile::Discard(const os::Place& place) {
  os::DiscardNew(std::exchange(handle_, os::kNoHandle), place, temporaryName_);
  Named();
}

os::Handle NewFile::ReleaseHandle() { return std::exchange(handle_, os::kNoHandle); }

void RemoveNewFilesOnInterrupt() { os::InstallInterruptHook(RemoveRegisteredFiles); }

}  // namespace trelmox::platform

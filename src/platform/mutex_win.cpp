#include "platform/mutex.h"

#include <windows.h>

#include <new>

namespace trelmox::platform {
namespace {

static_assert(sizeof(SRWLOCK) <= Mutex::kRoom);
static_assert(alignof(SRWLOCK) <= alignof(std::max_align_t));

SRWLOCK* Lock(unsigned char* room) { return std::launder(reinterpret_cast<SRWLOCK*>(room)); }

}  // namespace

// Zeroed, as SRWLOCK_INIT makes it.
Mutex::Mutex() { new (room_) SRWLOCK(); }
// A slim lock holds no resource of the system: nothing to release.
Mutex::~Mutex() = default;
void Mutex::lock() { AcquireSRWLockExclusive(Lock(room_)); }
void Mutex::unlock() { ReleaseSRWLockExclusive(Lock(room_)); }

}  // namespace trelmox::platform

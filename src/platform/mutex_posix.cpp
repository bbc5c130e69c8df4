/*
 * Places a std::mutex in the Mutex's byte room and forwards lock and unlock to it; the asserts
 * stop the build when it would not fit.
 */
#include "platform/mutex.h"

#include <mutex>
#include <new>

namespace trelmox::platform {
namespace {

static_assert(sizeof(std::mutex) <= Mutex::kRoom);
static_assert(alignof(std::mutex) <= alignof(std::max_align_t));

std::mutex& Lock(unsigned char* room) { return *std::launder(reinterpret_cast<std::mutex*>(room)); }

}  // namespace

Mutex::Mutex() { new (room_) std::mutex(); }
Mutex::~Mutex() { Lock(room_).~mutex(); }
void Mutex::lock() { Lock(room_).lock(); }
void Mutex::unlock() { Lock(room_).unlock(); }

}  // namespace trelmox::platform

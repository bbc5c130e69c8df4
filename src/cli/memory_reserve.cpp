#include "cli/memory_reserve.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace trelmox {
namespace {

// Far more than a std::bad_alloc and the few short strings of the line that
// reports it take.
constexpr std::size_t kReserveSize = 16 * 1024;

// Taken with malloc: a failed nothrow new throws inside before it gives
// null, and that throw is what may find no room.
void* g_reserve = nullptr;
std::new_handler g_previousHandler = nullptr;

// Called by operator new when the heap has no room. Giving the reserve back
// and letting operator new try again would spend it on that allocation; the
// throw is what it is kept for. Once it is spent, a failure throws as it
// would without a reserve.
void GiveBackReserveAndThrow() {
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

MemoryReserve::MemoryReserve() {
  g_reserve = std::malloc(kReserveSize);
  taken_ = g_reserve != nullptr;
  g_previousHandler = std::set_new_handler(GiveBackReserveAndThrow);
}

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(g_previousHandler);
  std::free(g_reserve);
  g_reserve = nullptr;
}

}  // namespace trelmox

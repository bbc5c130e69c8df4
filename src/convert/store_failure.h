#pragma once
// Why a call of the playlist store failed, in words for the user. The store
// speaks in result codes; the one a user can act on apart from the call's
// own meaning is running out of memory.

#include <string>

#include "platform/com.h"

namespace trelmox {

// "out of memory" for E_OUTOFMEMORY, `otherwise` for any other failure.
inline std::string StoreFailureReason(HRESULT result, const char* otherwise) {
  return result == E_OUTOFMEMORY ? "out of memory" : otherwise;
}

}  // namespace trelmox

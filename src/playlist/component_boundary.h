#pragma once
// The boundary of every function the playlist component offers: no C++
// exception may leave it (in the Windows DLL, with a runtime of its own, one
// that did would be undefined), so memory that runs out ends the call with
// E_OUTOFMEMORY instead.

#include <new>

#include "platform/com.h"

namespace trelmox {

// Runs `body` and returns its result, or E_OUTOFMEMORY when an allocation in
// it fails. The body makes every allocation that can fail before it changes
// anything, so what it works on is then as it was.
template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace trelmox

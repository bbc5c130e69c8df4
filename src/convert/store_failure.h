#pragma once
// Why a call of the playlist store failed, in words for the user: the
// system's own words for a failure of the system, the tool's words for the
// store's refusals and for each kind of damaged playlist file
// (playlist/store_results.h), "out of memory" when memory ran out.

#include <string>

#include "platform/com.h"
#include "platform/failure.h"
#include "playlist/store_results.h"

namespace trelmox {

// The words for `result`; `otherwise` for a failure that carries no reason
// of its own (another component's, or a generic one).
inline std::string StoreFailureReason(HRESULT result, const char* otherwise) {
  if (result == E_OUTOFMEMORY) return "out of memory";
  if (const char* words = store_result::Words(result)) return words;
  long code = 0;
  if (store_result::SystemCode(result, &code)) return platform::Describe(platform::Failure{code, nullptr});
  return otherwise;
}

}  // namespace trelmox

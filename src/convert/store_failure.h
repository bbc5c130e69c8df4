#pragma once
// Why a call of the playlist store failed, in words for the user: the
// system's own words for a failure of the system, the tool's words for the
// store's refusals and for each kind of damaged playlist file
// (playlist/store_results.h), "out of memory" when memory ran out.

#include <cstdint>
#include <string>

#include "convert/com_scope.h"
#include "platform/com.h"
#include "platform/failure.h"
#include "playlist/playlist_store.h"
#include "playlist/store_results.h"

namespace trelmox {

// The entry at 0-based `index` as the user counts: "entry 1" is the first.
inline std::string EntryWords(std::uint32_t index) {
  return "entry " + std::to_string(std::uint64_t{index} + 1);
}

// The words for `result`; `otherwise` for a failure that carries no reason
// of its own (another component's, or a generic one).
inline std::string StoreFailureReason(HRESULT result, const char* otherwise) {
  if (result == E_OUTOFMEMORY) return "out of memory";
  if (const char* words = store_result::Words(result)) return words;
  long code = 0;
  if (store_result::SystemCode(result, &code)) return platform::Describe(platform::Failure{code});
  return otherwise;
}

// The same for a failed Load of `store`, with the entry at which the file's
// damage was found when the store tells it (our store does).
inline std::string LoadFailureReason(IPlaylistStore& store, HRESULT result, const char* otherwise) {
  const std::string words = StoreFailureReason(result, otherwise);
  const auto damage = InterfaceOf<IPlaylistDamage>(store, IID_IPlaylistDamage);
  std::uint32_t whole = 0;
  std::uint32_t count = 0;
  if (!damage || damage->GetDamagePlace(&whole, &count) != S_OK) return words;
  const std::string entry = EntryWords(whole) + " of " + std::to_string(count);
  if (result == store_result::kCutShort) {
    return whole < count ? "is cut short: " + entry + " runs past the end of the file"
                         : "is cut short: its checksum is missing";
  }
  if (result == store_result::kBadPointerSlot) {
    return "is damaged: " + entry + " has a pointer slot that is not zero";
  }
  if (result == store_result::kNulInName) {
    return "is damaged: the name of " + entry + " holds a NUL character";
  }
  return words;
}

}  // namespace trelmox

#pragma once
// The results our store's Load and Save give when they fail, and what they
// mean. A failure of the system keeps the system's number, in a code that
// begins with platform::kSystemResultBase (platform/com.h). The tool's own
// refusals and each kind of damaged ".vorn" file have codes of their own,
// 0xA07Exxxx (customer bit, facility 0x7E), below.

#include <cstdint>

#include "platform/com.h"
#include "platform/failure.h"

namespace trelmox::store_result {

constexpr HRESULT Own(std::uint16_t number) {
  return static_cast<HRESULT>(0xA07E0000u | number);
}

inline constexpr HRESULT kRefused = Own(0x0F);  // a failure with neither a refusal nor a number

// The code of a refusal of the tool's own while opening or replacing a
// file: its number is the refusal's value, its words the file layer's
// (platform::RefusalWords). kNone, which is no refusal, has kRefused.
constexpr HRESULT FromRefusal(platform::Refusal refusal) {
  return refusal == platform::Refusal::kNone ? kRefused
                                              : Own(static_cast<std::uint16_t>(refusal));
}
// The refusals' numbers end below 0x0E, which was a refusal's once and
// stays free; 0x0F is kRefused, and from 0x10 on the codes are the damaged
// file's.
static_assert(static_cast<unsigned>(platform::kLastRefusal) < 0x0E);

// The ways a ".vorn" file is not a playlist file we can load.
inline constexpr HRESULT kEmpty = Own(0x10);
inline constexpr HRESULT kNotPlaylist = Own(0x11);      // another magic: a CSV, anything
inline constexpr HRESULT kOtherVersion = Own(0x12);
inline constexpr HRESULT kCutShort = Own(0x13);         // shorter than its header and entries say
inline constexpr HRESULT kTrailingBytes = Own(0x14);    // bytes after the last entry it counts
inline constexpr HRESULT kBadPointerSlot = Own(0x15);
inline constexpr HRESULT kNulInName = Own(0x16);
inline constexpr HRESULT kChecksumMismatch = Own(0x17);
inline constexpr HRESULT kChangedWhileRead = Own(0x18);  // the bytes differ between two readings

// The result for a failure of the file layer: its refusal's own code, kInUse
// or E_OUTOFMEMORY for a system failure of those kinds, the system's number
// otherwise (kRefused when it has neither).
HRESULT FromFailure(const platform::Failure& failure);

// The system's number carried by `result`; false when it carries none.
bool SystemCode(HRESULT result, long* code);

// The words of one of our own codes ("is cut short"); null for any other.
const char* Words(HRESULT result);

}  // namespace trelmox::store_result

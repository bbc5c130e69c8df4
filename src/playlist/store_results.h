#pragma once
// The results our store's Load and Save give when they fail, and what they
// mean. A failure of the system keeps the system's number, in a code that
// begins with platform::kSystemResultBase (platform/com.h). The tool's own
// refusals and each kind of damaged ".vorn" file have codes of their own,
// 0xA07Exxxx (customer bit, facility 0x7E), listed below.

#include <cstdint>

#include "platform/com.h"
#include "platform/failure.h"

namespace trelmox::store_result {

constexpr HRESULT Own(std::uint16_t number) {
  return static_cast<HRESULT>(0xA07E0000u | number);
}

// Refusals of the tool's own while opening or replacing a file; their words
// are the file layer's (platform::RefusalWords).
inline constexpr HRESULT kInUse = Own(0x01);
inline constexpr HRESULT kNotRegularFile = Own(0x02);
inline constexpr HRESULT kFolder = Own(0x03);
inline constexpr HRESULT kUnusableName = Own(0x04);
inline constexpr HRESULT kDanglingLink = Own(0x05);
inline constexpr HRESULT kReadOnly = Own(0x06);
inline constexpr HRESULT kSameAsSource = Own(0x07);
inline constexpr HRESULT kNotOpen = Own(0x08);
inline constexpr HRESULT kClosed = Own(0x09);
inline constexpr HRESULT kNotBeingReplaced = Own(0x0A);
inline constexpr HRESULT kTooManyNewFiles = Own(0x0B);
inline constexpr HRESULT kNoFreeTemporaryName = Own(0x0C);
inline constexpr HRESULT kCannotBeWritten = Own(0x0D);
// 0x0E: a refusal the file layer no longer makes.
inline constexpr HRESULT kRefused = Own(0x0F);  // a failure with neither a refusal nor a number

// The ways a ".vorn" file is not a playlist file we can load.
inline constexpr HRESULT kEmpty = Own(0x10);
inline constexpr HRESULT kNotPlaylist = Own(0x11);      // another magic: a CSV, anything
inline constexpr HRESULT kOtherVersion = Own(0x12);
inline constexpr HRESULT kCutShort = Own(0x13);         // ends before what its header and entries announce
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

#include "playlist/store_results.h"

#include <cerrno>
#include <cstring>

namespace trelmox::store_result {
namespace {

struct Meaning {
  HRESULT code;
  const char* words;
};

// The words of the file layer's refusals are the same as ours, so that a
// refusal reads the same whether it reached the user through the store or not.
constexpr Meaning kMeanings[] = {
    {kInUse, platform::refusal::kInUse},
    {kNotRegularFile, platform::refusal::kNotRegularFile},
    {kFolder, platform::refusal::kFolder},
    {kUnusableName, platform::refusal::kNoSystemName},
    {kDanglingLink, platform::refusal::kDanglingLink},
    {kReadOnly, platform::refusal::kReadOnly},
    {kSameAsSource, platform::refusal::kSameAsSource},
    {kRefused, "cannot be used"},
    {kEmpty, "is empty, not a playlist file"},
    {kNotPlaylist, "is not a playlist file"},
    {kOtherVersion, "is a playlist file of a version this tool does not know"},
    {kCutShort, "is cut short"},
    {kTrailingBytes, "is damaged: bytes follow its last entry"},
    {kBadPointerSlot, "is damaged: an entry's pointer slot is not zero"},
    {kNulInName, "is damaged: a name holds a NUL character"},
    {kChecksumMismatch, "is damaged: checksum mismatch"},
    {kChangedWhileRead, "changed while it was being read"},
};

#ifdef _WIN32
constexpr unsigned long kSystemBase = 0x80070000u;  // HRESULT_FROM_WIN32
constexpr long kSharingViolation = 32;               // ERROR_SHARING_VIOLATION
constexpr long kLockViolation = 33;                  // ERROR_LOCK_VIOLATION
constexpr long kNotEnoughMemory = 8;                 // ERROR_NOT_ENOUGH_MEMORY
#else
constexpr unsigned long kSystemBase = 0xA0070000u;
#endif

bool OutOfMemory(long code) {
#ifdef _WIN32
  return code == kNotEnoughMemory || code == 14;  // ERROR_OUTOFMEMORY
#else
  return code == ENOMEM;
#endif
}

}  // namespace

HRESULT FromFailure(const platform::Failure& failure) {
  if (failure.words != nullptr) {
    for (const Meaning& meaning : kMeanings) {
      if (std::strcmp(meaning.words, failure.words) == 0) return meaning.code;
    }
  }
#ifdef _WIN32
  // Another program's share mode or lock is what a held file shows here.
  if (failure.code == kSharingViolation || failure.code == kLockViolation) return kInUse;
#endif
  if (failure.code == 0) return kRefused;
  if (OutOfMemory(failure.code)) return E_OUTOFMEMORY;
  return static_cast<HRESULT>(kSystemBase | (static_cast<unsigned long>(failure.code) & 0xFFFFu));
}

bool SystemCode(HRESULT result, long* code) {
  const auto bits = static_cast<std::uint32_t>(result);
  if ((bits & 0xFFFF0000u) != kSystemBase) return false;
  // A generic COM code that happens to share the system's facility is no
  // system failure of ours.
  if (result == E_INVALIDARG || result == E_OUTOFMEMORY) return false;
  *code = static_cast<long>(bits & 0xFFFFu);
  return true;
}

const char* Words(HRESULT result) {
  for (const Meaning& meaning : kMeanings) {
    if (meaning.code == result) return meaning.words;
  }
  return nullptr;
}

}  // namespace trelmox::store_result

/*
 * Turns file-layer failures into the store's HRESULTs and reads them back. FromFailure builds a
 * result, SystemCode recovers the system number a result carries, and Words gives the text for the
 * tool's own codes: refusals take the file layer's words, the rest come from the table kept here.
 */
#include "playlist/store_results.h"

namespace trelmox::store_result {
namespace {

using platform::Refusal;

struct Meaning {
  HRESULT code;
  const char* words;
};

// The words of our codes that are no refusal of the file layer.
constexpr Meaning kMeanings[] = {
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

}  // namespace

// A refusal wins over the failure's kind. Otherwise the system number keeps its low 16 bits under
// kSystemResultBase, so a code of 5 gives kSystemResultBase | 5.
HRESULT FromFailure(const platform::Failure& failure) {
  if (failure.refusal != Refusal::kNone) return FromRefusal(failure.refusal);
  switch (platform::KindOf(failure)) {
    case platform::FailureKind::kInUse: return FromRefusal(Refusal::kInUse);
    case platform::FailureKind::kOutOfMemory: return E_OUTOFMEMORY;
    case platform::FailureKind::kClosedPipe:
    case platform::FailureKind::kOther: break;
  }
  if (failure.code == 0) return kRefused;
  return static_cast<HRESULT>(platform::kSystemResultBase |
                              (static_cast<std::uint32_t>(failure.code) & 0xFFFFu));
}

// Undoes FromFailure's packing: for kSystemResultBase | 5 it stores 5 in `*code` and gives true.
bool SystemCode(HRESULT result, long* code) {
  const auto bits = static_cast<std::uint32_t>(result);
  if ((bits & 0xFFFF0000u) != platform::kSystemResultBase) return false;
  // A generic COM code that happens to share the system's facility is no
  // system failure of ours.
  if (result == E_INVALIDARG || result == E_OUTOFMEMORY) return false;
  *code = static_cast<long>(bits & 0xFFFFu);
  return true;
}

const char* Words(HRESULT result) {
  const auto bits = static_cast<std::uint32_t>(result);
  const std::uint32_t number = bits & 0xFFFFu;
  // Refusal numbers stop below 0x0E, so kRefused (0x0F) and the damaged-file codes fall through to
  // the table.
  if ((bits & 0xFFFF0000u) == static_cast<std::uint32_t>(Own(0)) &&
      number <= static_cast<std::uint32_t>(platform::kLastRefusal)) {
    return platform::RefusalWords(static_cast<Refusal>(number));
  }
  for (const Meaning& meaning : kMeanings) {
    if (meaning.code == result) return meaning.words;
  }
  return nullptr;
}

}  // namespace trelmox::store_result

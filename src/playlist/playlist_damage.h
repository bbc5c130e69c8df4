#pragma once
// An interface our store answers to besides IPlaylistStore: where the last
// failed Load found its file damaged, so that a failure can say where ("is
// cut short: entry 4 of 10 runs past the end of the file"). Another
// component need not offer it; a caller asks for it with QueryInterface and
// does without when it is not there.

#include <cstdint>

#include "platform/com.h"

namespace trelmox {

// {7D2E9A14-6C3B-4F85-B1D0-2E8F5A9C4B73}
inline constexpr IID IID_IPlaylistDamage = {
    0x7D2E9A14, 0x6C3B, 0x4F85, {0xB1, 0xD0, 0x2E, 0x8F, 0x5A, 0x9C, 0x4B, 0x73}};

struct IPlaylistDamage : public IUnknown {
  // After a Load, or a step of a walk checked on the way (kLoadCheckOnWalk),
  // that failed on a damaged file: the entries found whole
  // before the damage and the count the file's header gives, S_OK. S_FALSE,
  // with nothing stored, when the last Load did not fail that way or the
  // damage showed before any entry was read (a count the file cannot hold).
  virtual HRESULT STDMETHODCALLTYPE GetDamagePlace(std::uint32_t* entriesWhole,
                                                   std::uint32_t* count) = 0;

 protected:
  ~IPlaylistDamage() = default;
};

}  // namespace trelmox

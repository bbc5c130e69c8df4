#pragma once
// One playlist entry as it crosses the playlist component's boundary: a
// 96-byte record whose layout is the component's. The conversions touch only
// the named fields; the reserved bytes belong to the component.

#include <cstddef>
#include <cstdint>

#include "platform/wide_char.h"

namespace trelmox {

struct PlaylistItem {
  std::uint8_t reserved0[56];
  // NUL-terminated UTF-16 path of the video file. On 64-bit targets the
  // pointer is 8 bytes wide and covers the component's 4 bytes at offset 60.
  WideChar* fileName;
#if UINTPTR_MAX == 0xFFFFFFFFu
  std::uint8_t reserved60[4];
#endif
  std::int32_t loops;
  std::int32_t volume;  // percent
  std::uint8_t reserved72[8];
  float scale;  // a fraction of the screen, or a multiple of the video's size
  float speed;
  std::uint8_t screenRelative;  // nonzero: `scale` is a fraction of the screen
  std::uint8_t keepAspect;      // zero only for the full-screen size
  std::uint8_t bounce;          // nonzero: bounce on
  std::uint8_t monitorStyle;    // nonzero: Monitor style, zero: Desktop
  std::uint8_t reserved92[4];
};

static_assert(sizeof(PlaylistItem) == 96);
static_assert(offsetof(PlaylistItem, fileName) == 56);
static_assert(offsetof(PlaylistItem, loops) == 64);
static_assert(offsetof(PlaylistItem, volume) == 68);
static_assert(offsetof(PlaylistItem, scale) == 80);
static_assert(offsetof(PlaylistItem, speed) == 84);
static_assert(offsetof(PlaylistItem, screenRelative) == 88);
static_assert(offsetof(PlaylistItem, keepAspect) == 89);
static_assert(offsetof(PlaylistItem, bounce) == 90);
static_assert(offsetof(PlaylistItem, monitorStyle) == 91);
static_assert(sizeof(float) == 4 && sizeof(WideChar*) <= 8);

}  // namespace trelmox

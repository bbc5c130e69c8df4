#pragma once
// How the three size fields of a playlist item make one of the seven sizes.

#include <cstdint>

#include "playlist/playlist_item.h"
#include "playlist/playlist_types.h"

namespace trelmox {

// The size an item's screenRelative, scale and keepAspect make, as a SizeMode
// value; -1 when they make none (written "unknown").
std::int32_t SizeOfItem(const PlaylistItem& item);

// Sets screenRelative, keepAspect and scale for a size.
void SetItemSize(SizeMode size, PlaylistItem* item);

}  // namespace trelmox

#pragma once
// The one place where a playlist item and a text row meet: how the three size
// fields of an item make one of the seven sizes, and the whole mapping of an
// item to a row and back.

#include <cstdint>

#include "playlist/playlist_item.h"
#include "playlist/playlist_types.h"
#include "text/csv_row.h"

namespace trelmox {

// The size an item's screenRelative, scale and keepAspect make, as a SizeMode
// value; -1 when they make none (written "unknown").
std::int32_t SizeOfItem(const PlaylistItem& item);

// Sets screenRelative, keepAspect and scale for a size.
void SetItemSize(SizeMode size, PlaylistItem* item);

// Every field of `*row` but the name (the caller converts it) from an item:
// a flag byte is on when nonzero, and a size no word names is kUnknownSize.
void RowFromItem(const PlaylistItem& item, CsvRow* row);

// Every field of `*item` the text carries, but the name, from a row; the
// other bytes of the record stay as they are.
void ItemFromRow(const CsvRow& row, PlaylistItem* item);

}  // namespace trelmox

#pragma once
// The one place where a playlist item and a text row meet: how the three size
// fields of an item make one of the sizes the text names, and the whole
// mapping of an item to a row and back.

#include "playlist/playlist_item.h"
#include "text/csv_row.h"

namespace trelmox {

// The size an item's screenRelative, scale and keepAspect make;
// RowSize::Unknown when they make none of the seven.
RowSize SizeOfItem(const PlaylistItem& item);

// Sets screenRelative, keepAspect and scale for a size; a size outside the
// seven sets those of Maximized, the Size column's default.
void SetItemSize(RowSize size, PlaylistItem* item);

// Every field of `*row` but the name (the caller converts it) from an item:
// a flag byte is on when nonzero, and a size no word names is Unknown.
void RowFromItem(const PlaylistItem& item, CsvRow* row);

// Every field of `*item` the text carries, but the name, from a row; the
// other bytes of the record stay as they are.
void ItemFromRow(const CsvRow& row, PlaylistItem* item);

}  // namespace trelmox

#include "convert/row_mapping.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace trelmox {

namespace {

struct SizeFields {
  bool screenRelative;
  bool keepAspect;
  float scale;
};

// Indexed by RowSize.
constexpr SizeFields kSizeFields[] = {
    {true, true, 1.0f},    // Maximized
    {true, false, 1.0f},   // FullScreen
    {true, true, 0.75f},   // ThreeQuarterScreen
    {true, true, 0.5f},    // HalfScreen
    {true, true, 0.25f},   // QuarterScreen
    {false, true, 1.0f},   // Original
    {false, true, 2.0f},   // DoubleOriginal
};
static_assert(std::size(kSizeFields) == static_cast<std::size_t>(RowSize::Unknown),
              "one entry for each size the text names");

}  // namespace

// The scales are exact in binary, so an item's scale is compared for
// equality; a NaN equals nothing and gives no size. keepAspect tells apart
// only the two screen-filling sizes.
RowSize SizeOfItem(const PlaylistItem& item) {
  const float scale = item.scale;
  if (item.screenRelative != 0) {
    if (scale == 1.0f) return item.keepAspect != 0 ? RowSize::Maximized : RowSize::FullScreen;
    if (scale == 0.75f) return RowSize::ThreeQuarterScreen;
    if (scale == 0.5f) return RowSize::HalfScreen;
    if (scale == 0.25f) return RowSize::QuarterScreen;
    return RowSize::Unknown;
  }
  if (scale == 1.0f) return RowSize::Original;
  if (scale == 2.0f) return RowSize::DoubleOriginal;
  return RowSize::Unknown;
}

void SetItemSize(RowSize size, PlaylistItem* item) {
  // No reading gives a size outside the table; should one come, it is the
  // column's default rather than a read past the table's end.
  const auto index = static_cast<std::size_t>(size);
  const SizeFields& fields =
      kSizeFields[index < std::size(kSizeFields) ? index
                                                 : static_cast<std::size_t>(RowSize::Maximized)];
  item->screenRelative = fields.screenRelative ? 1 : 0;
  item->keepAspect = fields.keepAspect ? 1 : 0;
  item->scale = fields.scale;
}

void RowFromItem(const PlaylistItem& item, CsvRow* row) {
  row->loops = item.loops;
  row->sizeMode = SizeOfItem(item);
  row->bounce = item.bounce != 0;
  row->volume = item.volume;
  row->style = item.monitorStyle != 0 ? RowStyle::Monitor : RowStyle::Desktop;
  row->speed = item.speed;
}

void ItemFromRow(const CsvRow& row, PlaylistItem* item) {
  item->loops = row.loops;
  SetItemSize(row.sizeMode, item);
  item->speed = row.speed;
  item->bounce = row.bounce ? 1 : 0;
  item->monitorStyle = row.style == RowStyle::Monitor ? 1 : 0;
  item->volume = row.volume;
}

}  // namespace trelmox

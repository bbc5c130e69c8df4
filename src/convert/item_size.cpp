#include "convert/item_size.h"

namespace trelmox {

namespace {

struct SizeFields {
  bool screenRelative;
  bool keepAspect;
  float scale;
};

// Indexed by SizeMode.
constexpr SizeFields kSizeFields[] = {
    {true, true, 1.0f},  // Maximized
    {true, false, 1.0f},  // FullScreen
    {true, true, 0.75f},  // ThreeQuarterScreen
    {true, true, 0.5f},  // HalfScreen
    {true, true, 0.25f},  // QuarterScreen
    {false, true, 1.0f},  // Original
    {false, true, 2.0f},  // DoubleOriginal
};

constexpr auto kNoSize = static_cast<std::int32_t>(kUnknownSize);

}  // namespace

// The scales are exact in binary, so an item's scale is compared for
// equality; a NaN equals nothing and gives no size.
std::int32_t SizeOfItem(const PlaylistItem& item) {
  const float scale = item.scale;
  if (item.screenRelative != 0) {
    if (scale == 1.0f) {
      return static_cast<std::int32_t>(item.keepAspect != 0 ? SizeMode::Maximized
                                                            : SizeMode::FullScreen);
    }
    if (scale == 0.75f) return static_cast<std::int32_t>(SizeMode::ThreeQuarterScreen);
    if (scale == 0.5f) return static_cast<std::int32_t>(SizeMode::HalfScreen);
    if (scale == 0.25f) return static_cast<std::int32_t>(SizeMode::QuarterScreen);
    return kNoSize;
  }
  if (scale == 1.0f) return static_cast<std::int32_t>(SizeMode::Original);
  if (scale == 2.0f) return static_cast<std::int32_t>(SizeMode::DoubleOriginal);
  return kNoSize;
}

void SetItemSize(SizeMode size, PlaylistItem* item) {
  // No reading gives a size outside the table; should one come, it is the
  // column's default rather than a read past the table's end.
  const auto index = static_cast<std::int32_t>(size);
  const SizeFields& fields = kSizeFields[index >= 0 && index <= 6 ? index : 0];
  item->screenRelative = fields.screenRelative ? 1 : 0;
  item->keepAspect = fields.keepAspect ? 1 : 0;
  item->scale = fields.scale;
}

}  // namespace trelmox

namespace trelmox {

void RowFromItem(const PlaylistItem& item, CsvRow* row) {
  row->loops = item.loops;
  row->sizeMode = static_cast<SizeMode>(SizeOfItem(item));
  row->bounce = item.bounce != 0;
  row->volume = item.volume;
  row->style = item.monitorStyle != 0 ? ScreenStyle::Monitor : ScreenStyle::Desktop;
  row->speed = item.speed;
}

void ItemFromRow(const CsvRow& row, PlaylistItem* item) {
  item->loops = row.loops;
  SetItemSize(row.sizeMode, item);
  item->speed = row.speed;
  item->bounce = row.bounce ? 1 : 0;
  item->monitorStyle = row.style == ScreenStyle::Monitor ? 1 : 0;
  item->volume = row.volume;
}

}  // namespace trelmox

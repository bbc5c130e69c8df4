#include "convert/row_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace trelmox {
namespace {

TEST(RowMappingTest, ItemFieldsMakeTheSize) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  using enum RowSize;
  struct Case {
    std::uint8_t screenRelative, keepAspect;
    float scale;
    RowSize size;
  } cases[] = {
      // Relative to the screen: the scale names the share of it; keepAspect
      // off makes the whole screen Full Screen, and any nonzero byte is on.
      {1, 1, 1.0f, Maximized},
      {1, 7, 1.0f, Maximized},
      {1, 0, 1.0f, FullScreen},
      {1, 1, 0.75f, ThreeQuarterScreen},
      {1, 0, 0.75f, ThreeQuarterScreen},
      {1, 1, 0.5f, HalfScreen},
      {1, 0, 0.25f, QuarterScreen},
      {255, 1, 0.25f, QuarterScreen},
      // Relative to the video: once or twice its size.
      {0, 1, 1.0f, Original},
      {0, 0, 1.0f, Original},
      {0, 1, 2.0f, DoubleOriginal},
      // Scales no word names, on either side.
      {0, 1, 0.5f, Unknown},
      {0, 1, 0.75f, Unknown},
      {0, 1, 1.5f, Unknown},
      {1, 1, 1.5f, Unknown},
      {1, 1, 2.0f, Unknown},
      {1, 1, -1.0f, Unknown},
      {1, 1, nan, Unknown},
      {0, 1, nan, Unknown},
  };
  for (const Case& c : cases) {
    PlaylistItem item{};
    item.screenRelative = c.screenRelative;
    item.keepAspect = c.keepAspect;
    item.scale = c.scale;
    EXPECT_EQ(SizeOfItem(item), c.size) << int(c.screenRelative) << " " << int(c.keepAspect)
                                        << " " << c.scale;
  }
}

TEST(RowMappingTest, EverySizeMapsBackToItself) {
  for (int value = 0; value < static_cast<int>(RowSize::Unknown); ++value) {
    const auto size = static_cast<RowSize>(value);
    PlaylistItem item{};
    SetItemSize(size, &item);
    EXPECT_EQ(SizeOfItem(item), size);
    EXPECT_EQ(item.keepAspect, size == RowSize::FullScreen ? 0 : 1);
  }
  // A size no word names is set as the column's default.
  PlaylistItem item{};
  SetItemSize(RowSize::Unknown, &item);
  EXPECT_EQ(SizeOfItem(item), RowSize::Maximized);
}

}  // namespace
}  // namespace trelmox

// The display-scale arithmetic: lengths, rectangles, the picture set a DPI
// takes, and the resampling of a picture between two sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "controls/skin_scale.h"
#include "winui/dpi_scale.h"

namespace {

TEST(ScaleLength, RoundsToTheNearestPixelAsMulDivDoes) {
  struct Case {
    int v;
    unsigned dpi;
    int scaled;
  } cases[] = {
      {550, 96, 550},  {550, 120, 688},  {400, 120, 500}, {550, 144, 825}, {550, 192, 1100},
      {13, 120, 16},   {2, 120, 3},      {1, 120, 1},     {5, 144, 8},     {-12, 144, -18},
      {-13, 120, -16}, {-30, 168, -53},  {0, 240, 0},     {222, 240, 555}, {1, 240, 3},
      {20, 168, 35},   {-2, 120, -3},    {7, 72, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleLength(c.v, c.dpi), c.scaled) << c.v << " @" << c.dpi;
}

TEST(ScaleBox, OriginAndSizeApartSoEqualSizesStayEqual) {
  // Two buttons of the same 96-DPI size at different places: the same size at
  // 125 %, as their picture's frames are. Edge by edge they would differ.
  ScaledBox a = ScaleBox(335, 280, 408, 304, 120);  // 73 wide
  ScaledBox b = ScaleBox(301, 145, 374, 177, 120);  // 73 wide
  EXPECT_EQ(a.width, 91);
  EXPECT_EQ(b.width, a.width);
  EXPECT_EQ(a.left, 419);
  EXPECT_EQ(a.top, 350);
  EXPECT_EQ(b.left, 376);
  EXPECT_EQ(ScaleLength(374, 120) - ScaleLength(301, 120), 92);
  ScaledBox same = ScaleBox(13, 13, 233, 48, 96);
  EXPECT_EQ(same.left, 13);
  EXPECT_EQ(same.width, 220);
  EXPECT_EQ(same.height, 35);
}

TEST(SkinSet, ExactSetOrTheNextLargerOne) {
  struct Case {
    unsigned dpi;
    int percent;
    bool exact;
  } cases[] = {
      {96, 100, true},   {120, 125, true},  {144, 150, true},  {168, 175, true},
      {192, 200, true},  {240, 250, true},  {97, 125, false},  {110, 125, false},
      {121, 150, false}, {216, 250, false}, {288, 250, false}, {72, 100, false},
  };
  for (const Case& c : cases) {
    SkinSet set = SkinSetFor(c.dpi);
    EXPECT_EQ(set.percent, c.percent) << c.dpi;
    EXPECT_EQ(set.exact, c.exact) << c.dpi;
  }
}

TEST(SkinSet, ImageIdsOfEachSet) {
  EXPECT_EQ(SkinSetImageId(201, 100), 201);
  EXPECT_EQ(SkinSetImageId(230, 100), 230);
  EXPECT_EQ(SkinSetImageId(201, 125), 12501);
  EXPECT_EQ(SkinSetImageId(223, 175), 17523);
  EXPECT_EQ(SkinSetImageId(230, 250), 25030);
}

TEST(PictureSize, StripsScaleFrameByFrame) {
  // The close button's strip: two 30 x 20 frames. At 125 % each frame is 38
  // wide (37.5 rounded), so the strip is 76, not 75 (60 x 1.25).
  PictureSize close = ScaledPictureSize(60, 20, 2, 120);
  EXPECT_EQ(close.width, 76);
  EXPECT_EQ(close.height, 25);
  PictureSize page = ScaledPictureSize(550, 400, 1, 144);
  EXPECT_EQ(page.width, 825);
  EXPECT_EQ(page.height, 600);
}

std::vector<uint8_t> Pixels(int width, int height, uint32_t bgra) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = static_cast<uint8_t>(bgra);
    p[i + 1] = static_cast<uint8_t>(bgra >> 8);
    p[i + 2] = static_cast<uint8_t>(bgra >> 16);
    p[i + 3] = static_cast<uint8_t>(bgra >> 24);
  }
  return p;
}

uint32_t At(const std::vector<uint8_t>& p, int width, int x, int y) {
  const uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * 4];
  return q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24;
}

TEST(Resample, FramesStayApartAndFlatColoursStayExact) {
  // A two-frame strip at 250 % (frames of 5 x 5): the normal frame the base
  // colour, the hover frame red; shrunk to frames of 4 x 4. A filter across
  // the whole strip would bleed red into the last column of the first frame.
  const int fw = 5, h = 5;
  std::vector<uint8_t> from = Pixels(2 * fw, h, 0xFF262626);
  for (int y = 0; y < h; ++y)
    for (int x = fw; x < 2 * fw; ++x) {
      uint8_t* q = &from[(static_cast<size_t>(y) * 2 * fw + x) * 4];
      q[0] = 0, q[1] = 0, q[2] = 255;
    }
  std::vector<uint8_t> to = Pixels(8, 4, 0);
  ASSERT_TRUE(ResampleFrames(from.data(), 2 * fw, h, 2 * fw * 4, to.data(), 8, 4, 8 * 4, 2));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(At(to, 8, x, y), x < 4 ? 0xFF262626u : 0xFFFF0000u) << x << "," << y;
}

TEST(Resample, SeeThroughPixelsLendNoColour) {
  // Half opaque white, half fully transparent black: the shrunk pixel is white
  // at half the alpha, not a grey.
  std::vector<uint8_t> from = Pixels(2, 1, 0x00000000);
  from[0] = from[1] = from[2] = from[3] = 255;
  std::vector<uint8_t> to = Pixels(1, 1, 0);
  ASSERT_TRUE(ResampleFrames(from.data(), 2, 1, 8, to.data(), 1, 1, 4, 1));
  EXPECT_EQ(At(to, 1, 0, 0), 0x80FFFFFFu);
}

TEST(Resample, AreaAverageWhenShrinkingLinearWhenGrowing) {
  // 0, 255, 0 shrunk to two pixels: each covers one and a half source pixels.
  std::vector<uint8_t> from = Pixels(3, 1, 0xFF000000);
  from[4] = from[5] = from[6] = 255;
  std::vector<uint8_t> to = Pixels(2, 1, 0);
  ASSERT_TRUE(ResampleFrames(from.data(), 3, 1, 12, to.data(), 2, 1, 8, 1));
  EXPECT_EQ(At(to, 2, 0, 0) & 0xFF, 85u);
  EXPECT_EQ(At(to, 2, 1, 0) & 0xFF, 85u);
  // 0, 255 grown to four: the ends keep their colour, the middle blends.
  std::vector<uint8_t> two = Pixels(2, 1, 0xFF000000);
  two[4] = two[5] = two[6] = 255;
  std::vector<uint8_t> four = Pixels(4, 1, 0);
  ASSERT_TRUE(ResampleFrames(two.data(), 2, 1, 8, four.data(), 4, 1, 16, 1));
  EXPECT_EQ(At(four, 4, 0, 0) & 0xFF, 0u);
  EXPECT_EQ(At(four, 4, 1, 0) & 0xFF, 64u);
  EXPECT_EQ(At(four, 4, 2, 0) & 0xFF, 191u);
  EXPECT_EQ(At(four, 4, 3, 0) & 0xFF, 255u);
}

TEST(Resample, RefusesWhatItCannotCut) {
  std::vector<uint8_t> from = Pixels(5, 2, 0xFF000000), to = Pixels(4, 2, 0xAB);
  const std::vector<uint8_t> untouched = to;
  EXPECT_FALSE(ResampleFrames(from.data(), 5, 2, 20, to.data(), 4, 2, 16, 2));  // 5 not by 2
  EXPECT_FALSE(ResampleFrames(from.data(), 5, 2, 19, to.data(), 4, 2, 16, 1));  // short pitch
  EXPECT_FALSE(ResampleFrames(from.data(), 5, 2, 20, to.data(), 0, 2, 16, 1));
  EXPECT_FALSE(ResampleFrames(nullptr, 5, 2, 20, to.data(), 4, 2, 16, 1));
  EXPECT_EQ(to, untouched);
}

}  // namespace

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "controls/png_resource.h"
#include "controls/skin_pictures.h"
#include "winui/image.h"

namespace {

constexpr WORD kRgbaFixture = 9001;     // 2 x 2: (r50 g100 b200 a128) (a0) / opaque, opaque
constexpr WORD kPaletteFixture = 9002;  // 3 x 1, 8-bit indexed like the skin's, no transparency
constexpr WORD kNotAPicture = 9003;
constexpr WORD kOtherType = 9004;       // the RGBA fixture under the type "IMG"

const uint8_t* PixelAt(const winui::Image& image, int x, int y) {
  return static_cast<const uint8_t*>(image.GetBits()) + image.GetPitch() * y + x * 4;
}

class SkinImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_F(SkinImage, AlphaPictureDecodesToUnpremultipliedBgraWithAlphaFlag) {
  winui::Image image;
  ASSERT_TRUE(LoadPngResource(&image, kRgbaFixture, L"PNG"));
  ASSERT_FALSE(image.IsNull());
  EXPECT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(image.GetHeight(), 2);
  EXPECT_EQ(image.GetBPP(), 32);
  EXPECT_TRUE(image.HasAlphaChannel());
  const uint8_t* p = PixelAt(image, 0, 0);
  EXPECT_EQ(p[0], 200);  // blue first
  EXPECT_EQ(p[1], 100);
  EXPECT_EQ(p[2], 50);
  EXPECT_EQ(p[3], 128);
  const uint8_t* q = PixelAt(image, 1, 1);
  EXPECT_EQ(q[0], 230);
  EXPECT_EQ(q[3], 255);
}

TEST_F(SkinImage, PremultiplyChangesOnlyAlphaPictures) {
  winui::Image alpha, opaque;
  ASSERT_TRUE(LoadPngResource(&alpha, kRgbaFixture, L"PNG"));
  ASSERT_TRUE(LoadPngResource(&opaque, kPaletteFixture, L"PNG"));
  ASSERT_FALSE(opaque.IsNull());
  EXPECT_FALSE(opaque.HasAlphaChannel());

  PremultiplyAlpha(&alpha);
  const uint8_t* p = PixelAt(alpha, 0, 0);
  EXPECT_EQ(p[0], 100);
  EXPECT_EQ(p[1], 50);
  EXPECT_EQ(p[2], 25);
  EXPECT_EQ(p[3], 128);
  const uint8_t* clear = PixelAt(alpha, 1, 0);
  EXPECT_EQ(clear[0] | clear[1] | clear[2] | clear[3], 0);
  EXPECT_EQ(PixelAt(alpha, 1, 1)[0], 230);

  PremultiplyAlpha(&opaque);
  const uint8_t* first = PixelAt(opaque, 0, 0);
  EXPECT_EQ(first[0], 50);  // the palette's (200,100,50) as stored, blue first
  EXPECT_EQ(first[1], 100);
  EXPECT_EQ(first[2], 200);
  EXPECT_EQ(PixelAt(opaque, 2, 0)[0], 38);
  PremultiplyAlpha(nullptr);
}

TEST_F(SkinImage, MissingResourceFailsAndReleasesTheOldPicture) {
  winui::Image image;
  ASSERT_TRUE(LoadPngResource(&image, kRgbaFixture, L"PNG"));
  ASSERT_FALSE(image.IsNull());
  EXPECT_FALSE(LoadPngResource(&image, 203, L"PNG"));
  EXPECT_TRUE(image.IsNull());
  EXPECT_FALSE(LoadPngResource(&image, kOtherType, L"PNG"));
  EXPECT_TRUE(LoadPngResource(&image, kOtherType, L"IMG"));
  EXPECT_FALSE(image.IsNull());
  EXPECT_FALSE(LoadPngResource(nullptr, kRgbaFixture, L"PNG"));
}

// The caller decides by IsNull: bytes that don't decode still "load".
TEST_F(SkinImage, UndecodableResourceLoadsAsEmptyImage) {
  winui::Image image;
  ASSERT_TRUE(LoadPngResource(&image, kPaletteFixture, L"PNG"));
  EXPECT_TRUE(LoadPngResource(&image, kNotAPicture, L"PNG"));
  EXPECT_TRUE(image.IsNull());
  EXPECT_EQ(image.GetWidth(), 0);
}

TEST_F(SkinImage, LoadingReplacesThePictureHeldBefore) {
  winui::Image image;
  ASSERT_TRUE(LoadPngResource(&image, kRgbaFixture, L"PNG"));
  HBITMAP first = image.GetBitmap();
  ASSERT_TRUE(LoadPngResource(&image, kPaletteFixture, L"PNG"));
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 1);
  EXPECT_NE(image.GetBitmap(), first);
  // The first bitmap was freed, so GDI no longer knows it.
  BITMAP info;
  EXPECT_EQ(GetObjectW(first, sizeof(info), &info), 0);
}

// A strip narrower than two frames: its hover source lies outside the picture
// and the blend draws nothing.
TEST_F(SkinImage, BlendFromOutsideThePictureDrawsNothing) {
  winui::Image image;
  ASSERT_TRUE(LoadPngResource(&image, kRgbaFixture, L"PNG"));
  HDC screen = CreateCompatibleDC(nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(target, nullptr);
  HGDIOBJ old = SelectObject(screen, target);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int i = 0; i < 4; ++i) pixels[i] = 0x00262626;
  PremultiplyAlpha(&image);
  EXPECT_FALSE(image.AlphaBlend(screen, 0, 0, 2, 2, 2, 0, 2, 2));
  GdiFlush();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i], 0x00262626u);
  EXPECT_TRUE(image.AlphaBlend(screen, 0, 0, 2, 2, 0, 0, 2, 2));
  GdiFlush();
  EXPECT_EQ(pixels[3] & 0xFFFFFF, 0xFAF0E6u);  // opaque pixel copied
  EXPECT_EQ(pixels[1] & 0xFFFFFF, 0x262626u);  // clear pixel left the fill
  SelectObject(screen, old);
  DeleteObject(target);
  DeleteDC(screen);
}

// The picture a window takes for its DPI: the 96-DPI picture, the set drawn for
// its scale as it is, or between two scales the next larger set cut down frame
// by frame to the frames' size at that DPI, above the largest scale that set
// grown frame by frame (the close button's strip of two frames here: red, then
// blue). Resampled as one strip, the frames would bleed into each other where
// they meet.
TEST_F(SkinImage, EachDpiTakesThePictureDrawnForItsScale) {
  struct Case {
    UINT dpi;
    int width, height;
  } cases[] = {{96, 4, 2}, {120, 6, 3}, {110, 4, 2}, {100, 4, 2}, {288, 12, 6}, {264, 12, 6}};
  for (const Case& c : cases) {
    winui::Image& picture = SkinPicture(205, PictureForm::kAsDecoded, c.dpi);
    ASSERT_FALSE(picture.IsNull()) << c.dpi;
    EXPECT_EQ(picture.GetWidth(), c.width) << c.dpi;
    EXPECT_EQ(picture.GetHeight(), c.height) << c.dpi;
    const int frame = c.width / 2;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint8_t* p = PixelAt(picture, x, y);
        // Flat colours stay exact: no frame bleeds into the other.
        const bool blue = x >= frame;
        EXPECT_EQ(p[0], blue ? 255 : 0) << c.dpi << " DPI, " << x << "," << y << ": frames bleed";
        EXPECT_EQ(p[2], blue ? 0 : 255) << c.dpi << " DPI, " << x << "," << y << ": frames bleed";
        EXPECT_EQ(p[3], 255) << c.dpi << " " << x << "," << y;
      }
  }
  // The same picture again is the one already decoded.
  EXPECT_EQ(&SkinPicture(205, PictureForm::kAsDecoded, 110),
            &SkinPicture(205, PictureForm::kAsDecoded, 110));
}

}  // namespace

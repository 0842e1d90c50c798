#include "controls/premultiply.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct PixelCase {
  uint8_t in[4];   // blue, green, red, alpha
  uint8_t out[4];
};

TEST(PremultiplyPixels, ScalesColourByAlphaAndKeepsAlpha) {
  const PixelCase cases[] = {
      {{200, 100, 50, 128}, {100, 50, 25, 128}},
      {{255, 255, 255, 0}, {0, 0, 0, 0}},
      {{17, 200, 255, 255}, {17, 200, 255, 255}},
      {{255, 128, 1, 1}, {1, 0, 0, 1}},      // truncation, not rounding
      {{255, 255, 255, 254}, {254, 254, 254, 254}},
  };
  for (const PixelCase& c : cases) {
    uint8_t pixel[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    PremultiplyPixels(pixel, 1, 1, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pixel[k], c.out[k]) << "byte " << k << " of "
                                                                << int(c.in[0]) << "," << int(c.in[3]);
  }
}

// Rows are addressed through the pitch: a bottom-up picture has a negative
// one, and bytes between rows (padding) are not pixels.
TEST(PremultiplyPixels, WalksRowsThroughNegativePitchAndSkipsPadding) {
  uint8_t buffer[2 * 12] = {};
  for (int row = 0; row < 2; ++row) {
    uint8_t* p = buffer + row * 12;
    const uint8_t pixels[8] = {200, 100, 50, 128, 200, 100, 50, 0};
    for (int k = 0; k < 8; ++k) p[k] = pixels[k];
    for (int k = 8; k < 12; ++k) p[k] = 0xEE;  // padding
  }
  PremultiplyPixels(buffer + 12, 2, 2, -12);  // first row is the last in memory
  for (int row = 0; row < 2; ++row) {
    const uint8_t* p = buffer + row * 12;
    const uint8_t expected[12] = {100, 50, 25, 128, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(p[k], expected[k]) << "row " << row << " byte " << k;
  }
}

}  // namespace

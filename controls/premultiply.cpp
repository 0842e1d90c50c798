/*
 * Scales colour bytes by their pixel's alpha in place; a second run would darken translucent
 * pixels again.
 */
#include "controls/premultiply.h"

void PremultiplyPixels(uint8_t* firstRow, int width, int height, ptrdiff_t pitch) {
  if (!firstRow) return;
  for (int y = 0; y < height; ++y) {
    uint8_t* pixel = firstRow + pitch * y;
    for (int x = 0; x < width; ++x, pixel += 4) {
      unsigned alpha = pixel[3];
      // 200 at alpha 128: 25600 / 255 = 100.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(pixel[c] * alpha / 255);
    }
  }
}

/*
 * Scales lengths through a 64-bit product, which cannot overflow.
 */
#include "winui/dpi_scale.h"

int ScaleLength(int v, unsigned dpi) {
  const long long scaled = static_cast<long long>(v) * dpi;
  const long long half = kBaseDpi / 2;
  // At 120 DPI, 2 gives (240 + 48) / 96 = 3, and -2 gives -3.
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi : -((-scaled + half) / kBaseDpi));
}

ScaledBox ScaleBox(int left, int top, int right, int bottom, unsigned dpi) {
  return {ScaleLength(left, dpi), ScaleLength(top, dpi), ScaleLength(right - left, dpi),
          ScaleLength(bottom - top, dpi)};
}

// The platform-free arithmetic of the skinned controls and windows: the
// percentage text, centring, premultiplied pixels.
#include <cstring>
#include <memory>
#include <string>

#include "controls/percent_text.h"
#include "controls/premultiply.h"
#include "tests/fuzz/fuzz_support.h"
#include "winui/center_rule.h"

namespace {

int32_t Int32(FuzzInput& in) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(in.Byte()) << (8 * k);
  return static_cast<int32_t>(v);
}

// A screen coordinate: monitors span at most a few tens of thousands of pixels.
int Coordinate(FuzzInput& in) { return Int32(in) % (1 << 20); }

void CheckPercent(int value) {
  PercentText text;
  const std::string decimal = std::to_string(value);
  const bool fits = decimal.size() <= 7;
  FUZZ_CHECK(FormatPercent(value, text) == fits);
  std::wstring expected = fits ? std::wstring(decimal.begin(), decimal.end()) : L"";
  FUZZ_CHECK(std::wstring(text.c_str()) == expected);
  if (value >= 0 && value <= 999) FUZZ_CHECK(PercentTextX(value) == 60 - 20 * int(decimal.size()));
}

void CheckCentring(FuzzInput& in) {
  const int width = Coordinate(in) & 0xFFFF, height = Coordinate(in) & 0xFFFF;
  winui::PlaceRect work = {Coordinate(in), Coordinate(in), 0, 0};
  work.right = work.left + (Coordinate(in) & 0xFFFF);
  work.bottom = work.top + (Coordinate(in) & 0xFFFF);
  winui::PlaceRect reference = {Coordinate(in), Coordinate(in), 0, 0};
  reference.right = reference.left + (Coordinate(in) & 0xFFFF);
  reference.bottom = reference.top + (Coordinate(in) & 0xFFFF);
  const bool haveReference = in.Byte() & 1;
  const winui::PlaceRect& over = haveReference ? reference : work;
  const winui::PlacePoint p = winui::CenteredOrigin(width, height, haveReference ? &reference : nullptr, work);
  // A window that fits the work area ends inside it; a larger one keeps its
  // top-left corner on the work area's.
  if (width <= work.right - work.left) {
    FUZZ_CHECK(p.x >= work.left && p.x + width <= work.right);
  } else {
    FUZZ_CHECK(p.x == work.left);
  }
  if (height <= work.bottom - work.top) {
    FUZZ_CHECK(p.y >= work.top && p.y + height <= work.bottom);
  } else {
    FUZZ_CHECK(p.y == work.top);
  }
  // Where the centred place already lies inside, it is kept.
  const int cx = (over.left + over.right) / 2 - width / 2;
  const int cy = (over.top + over.bottom) / 2 - height / 2;
  if (cx >= work.left && cx + width <= work.right) FUZZ_CHECK(p.x == cx);
  if (cy >= work.top && cy + height <= work.bottom) FUZZ_CHECK(p.y == cy);
}

void CheckPremultiply(FuzzInput& in) {
  const int width = in.Byte() % 9, height = in.Byte() % 9;
  const size_t padding = in.Byte() % 9;
  const bool bottomUp = in.Byte() & 1;
  const size_t rowBytes = static_cast<size_t>(width) * 4 + padding;
  const size_t total = rowBytes * static_cast<size_t>(height);
  // Exactly the picture on the heap: a pixel addressed outside it is caught.
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[total]);
  for (size_t i = 0; i < total; ++i) pixels[i] = in.Byte();
  const std::string before(reinterpret_cast<const char*>(pixels.get()), total);
  uint8_t* first = bottomUp && height > 0 ? pixels.get() + rowBytes * (height - 1) : pixels.get();
  const ptrdiff_t pitch = bottomUp ? -static_cast<ptrdiff_t>(rowBytes) : static_cast<ptrdiff_t>(rowBytes);
  PremultiplyPixels(first, width, height, pitch);
  for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
    for (size_t i = 0; i < rowBytes; ++i) {
      const size_t at = row * rowBytes + i;
      const uint8_t was = static_cast<uint8_t>(before[at]), now = pixels[at];
      if (i >= static_cast<size_t>(width) * 4 || i % 4 == 3) {
        FUZZ_CHECK(now == was);  // padding and alpha stay
        continue;
      }
      const uint8_t alpha = static_cast<uint8_t>(before[row * rowBytes + (i / 4) * 4 + 3]);
      FUZZ_CHECK(now <= was && now <= alpha);
      if (alpha == 255) FUZZ_CHECK(now == was);
      if (alpha == 0) FUZZ_CHECK(now == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  CheckPercent(Int32(in));
  CheckCentring(in);
  CheckPremultiply(in);
  return 0;
}

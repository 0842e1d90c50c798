/*
 * Picks the picture set for a DPI, works out a picture's size there and resamples pixels to that
 * size. Span holds the source pixels and weights for one target pixel along one axis;
 * ResampleFrames combines a row span with a column span.
 */
#include "controls/skin_scale.h"

SkinSet SkinSetFor(unsigned dpi) {
  for (int percent : kSkinSetPercents) {
    // The first hit is the smallest fit only while the percents ascend. A 150 percent set stands
    // for 150 * 96 / 100 = 144 DPI: exact at 144, scaled down at 140.
    const unsigned drawnFor = static_cast<unsigned>(percent) * kBaseDpi / 100;
    if (drawnFor >= dpi) return {percent, drawnFor == dpi};
  }
  return {kSkinSetPercents[sizeof(kSkinSetPercents) / sizeof(kSkinSetPercents[0]) - 1], false};
}

uint16_t SkinSetImageId(uint16_t id, int percent) {
  if (percent == 100) return id;
  // Picture 201 at 150 percent: 15000 + 1 = 15001.
  return static_cast<uint16_t>(percent * 100 + (id - 200));
}

PictureSize ScaledPictureSize(int width96, int height96, int frames, unsigned dpi) {
  if (frames < 1) frames = 1;
  // One frame is scaled and then multiplied, so the width stays a multiple of frames, as
  // ResampleFrames demands.
  return {frames * ScaleLength(width96 / frames, dpi), ScaleLength(height96, dpi)};
}

namespace {

// The source pixels one target pixel takes along an axis, and their weights:
// shrinking, the span [i * ratio, (i + 1) * ratio) by the share each source
// pixel covers; growing, linear between the two nearest source centres.
struct Span {
  int first = 0, last = 0;
  double ratio = 1, start = 0, end = 0, t = 0;
  bool shrinking = true;

  Span(int i, int from, int to) {
    ratio = static_cast<double>(from) / to;
    shrinking = ratio >= 1.0;
    if (shrinking) {
      // From 3 to 2 pixels the ratio is 1.5: target 0 spans 0 to 1.5 and takes source 0 by 1 / 1.5
      // = 0.67 and source 1 by 0.33.
      start = i * ratio;
      end = (i + 1) * ratio;
      first = static_cast<int>(start);
      last = static_cast<int>(end);
      // The last target pixel's span ends at from itself, one past the last source pixel.
      if (last >= from) last = from - 1;
      return;
    }
    // From 2 to 4 pixels, target 1 has its centre at 1.5 * 0.5 - 0.5 = 0.25: source 0 weighs 0.75,
    // source 1 0.25.
    double centre = (i + 0.5) * ratio - 0.5;
    if (centre < 0) centre = 0;
    first = static_cast<int>(centre);
    if (first >= from - 1) {
      first = last = from - 1;
      t = 0;
    } else {
      last = first + 1;
      t = centre - first;
    }
  }

  double Weight(int s) const {
    if (!shrinking) return s == first ? 1.0 - t : t;
    const double lo = s > start ? s : start;
    const double hi = s + 1 < end ? s + 1 : end;
    return hi > lo ? (hi - lo) / ratio : 0.0;
  }
};

}  // namespace

bool ResampleFrames(const uint8_t* from, int fromWidth, int fromHeight, ptrdiff_t fromPitch,
                    uint8_t* to, int toWidth, int toHeight, ptrdiff_t toPitch, int frames) {
  // A negative pitch is refused too, so both pictures must run top-down.
  if (!from || !to || frames < 1 || fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 ||
      toHeight <= 0 || fromWidth % frames != 0 || toWidth % frames != 0 ||
      fromPitch < static_cast<ptrdiff_t>(fromWidth) * 4 ||
      toPitch < static_cast<ptrdiff_t>(toWidth) * 4)
    return false;
  const int fromFrame = fromWidth / frames, toFrame = toWidth / frames;
  for (int y = 0; y < toHeight; ++y) {
    const Span row(y, fromHeight, toHeight);
    uint8_t* out = to + toPitch * y;
    for (int x = 0; x < toWidth; ++x) {
      const int frame = x / toFrame;
      // Columns count from their own frame's edge, so neighbouring frames never mix.
      const Span column(x % toFrame, fromFrame, toFrame);
      // Premultiplied sums: a see-through pixel lends its colour nothing.
      double sum[4] = {0, 0, 0, 0};
      for (int sy = row.first; sy <= row.last; ++sy) {
        const double wy = row.Weight(sy);
        const uint8_t* line = from + fromPitch * sy;
        for (int sx = column.first; sx <= column.last; ++sx) {
          const uint8_t* p = line + (frame * fromFrame + sx) * 4;
          const double a = p[3] * wy * column.Weight(sx);
          sum[0] += p[0] * a;
          sum[1] += p[1] * a;
          sum[2] += p[2] * a;
          sum[3] += a;
        }
      }
      uint8_t* q = out + x * 4;
      if (sum[3] <= 0.0) {
        q[0] = q[1] = q[2] = q[3] = 0;
        continue;
      }
      // Dividing by the summed alpha undoes the weighting; 0.5 rounds to nearest.
      for (int c = 0; c < 3; ++c) {
        const double v = sum[c] / sum[3] + 0.5;
        q[c] = static_cast<uint8_t>(v > 255.0 ? 255 : v);
      }
      const double alpha = sum[3] + 0.5;
      q[3] = static_cast<uint8_t>(alpha > 255.0 ? 255 : alpha);
    }
  }
  return true;
}

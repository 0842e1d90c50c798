// The skin's pictures at a window's DPI. Platform-free.
//
// The pictures are drawn at six scales; a window takes the set drawn for its
// scale or, between two, the next larger set scaled down to its own size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "generated/controls/skin_scales.h"
#include "winui/dpi_scale.h"

// kSkinSetPercents: the scales the skin's pictures are drawn at, in percent of
// 96 DPI, from the skin table (controls/skin.table) the pictures are drawn by.

// The picture set for a window at dpi: the smallest set at or above its
// scale, the largest for a scale above all of them. `exact` when the set was
// drawn for exactly that DPI (its pictures are used as they are).
struct SkinSet {
  int percent;
  bool exact;
};
SkinSet SkinSetFor(unsigned dpi);

// The resource id of picture `id` (201-230, the 96-DPI id) in the set drawn at
// percent: the 96-DPI id itself at 100, else percent * 100 + (id - 200).
uint16_t SkinSetImageId(uint16_t id, int percent);

// A picture's frames (the button strips hold their normal and hover frames
// side by side) at dpi: `frames` frames of ScaleLength(frameWidth) x
// ScaleLength(height) side by side.
struct PictureSize {
  int width, height;
};
PictureSize ScaledPictureSize(int width96, int height96, int frames, unsigned dpi);

// Resamples a 32-bit picture (blue, green, red, alpha; alpha not
// premultiplied) frame by frame from `from` to `to`: each of `frames` frames of
// the source is averaged over the area each target pixel covers (a box filter
// for a smaller target, a linear one for a larger), colours weighted by their
// alpha. Pitches are in bytes. False, with nothing written, when a size is not
// positive, the widths are not multiples of `frames`, or a pitch is too short.
bool ResampleFrames(const uint8_t* from, int fromWidth, int fromHeight, ptrdiff_t fromPitch,
                    uint8_t* to, int toWidth, int toHeight, ptrdiff_t toPitch, int frames);

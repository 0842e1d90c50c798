// Lengths at a window's DPI. Platform-free.
//
// The wizard's layout is given in pixels of a 96-DPI display. A window shown
// at another DPI scales every length with ScaleLength (MulDiv's rounding: to
// the nearest pixel, halves away from zero), a rectangle by its origin and its
// size apart, so that every control and every picture drawn for it have the
// same size wherever they stand.
#pragma once

constexpr unsigned kBaseDpi{96};

// v pixels at 96 DPI as pixels at dpi.
int ScaleLength(int v, unsigned dpi);

// A rectangle as origin and size.
struct ScaledBox {
  int left, top, width, height;
};
// (left, top, right, bottom) at 96 DPI, scaled by its origin and size.
ScaledBox ScaleBox(int left, int top, int right, int bottom, unsigned dpi);

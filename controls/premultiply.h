// Premultiplication of 32-bit blue, green, red, alpha pixels, as GDI's
// per-pixel AlphaBlend expects them. Platform-free.
#pragma once
#include <cstddef>
#include <cstdint>

// Every colour byte becomes colour x alpha / 255, truncated; alpha stays.
// Rows are `pitch` bytes apart (negative for a bottom-up picture).
void PremultiplyPixels(uint8_t* firstRow, int width, int height, ptrdiff_t pitch);

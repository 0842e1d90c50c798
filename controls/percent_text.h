// Text and position of the percentage number. Platform-free.
#pragma once
#include "base/fixed_str.h"

// The number's text buffer: 7 characters and the terminator.
using PercentText = FixedWStr<8>;

// The value in decimal ("%d": a sign only for negative values, no padding).
// False when it would not fit (text left empty).
bool FormatPercent(int value, PercentText& text);

// Left edge of the text: steps of 20 pixels right-align one to three digits
// of the 30-pixel number font (x 40, 20, 0).
int PercentTextX(int value);

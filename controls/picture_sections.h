// Drawing the skin's pictures under and into a control: the piece of page
// background it covers, a picture cut to its size.
#pragma once
#include <windows.h>

#include "winui/image.h"

// Copies the width x height section of the page background image (201) drawn
// for dpi whose top-left corner is (left, top) to (0, 0) of `dc`, opaque. The
// section origin is the control's offset from its parent's top-left corner:
// every control sits on a page painted with image 201 at its origin. Nothing
// is drawn when the image can't be loaded.
void DrawBackgroundSection(HDC dc, int width, int height, int left, int top, UINT dpi);

// Blends the picture to (0, 0) of dc with constant alpha 255, neither scaled nor
// centred: a picture larger than width x height is cut at the right and bottom.
void BlendPictureClipped(winui::Image& picture, HDC dc, int width, int height);

// Skin images: PNG resources of the executable decoded into images, their
// premultiplication, and the piece of page background under a control.
#pragma once
#include <windows.h>

#include "winui/image.h"

// Fills `image` from the executable's own resource of the given id and type,
// releasing what it held first. False when the image is null or the resource
// can't be found or loaded; true otherwise, also when the bytes don't decode,
// so callers test IsNull and skip drawing. Every call decodes anew.
bool LoadPngResource(winui::Image* image, WORD id, const wchar_t* type);

// Premultiplies a 32-bit image with an alpha channel in place; any other
// image is left as it is.
void PremultiplyAlpha(winui::Image* image);

// Copies the width x height section of the page background image (201) drawn
// for dpi whose top-left corner is (left, top) to (0, 0) of `dc`, opaque. The
// section origin is the control's offset from its parent's top-left corner:
// every control sits on a page painted with image 201 at its origin. Nothing
// is drawn when the image can't be loaded.
void DrawBackgroundSection(HDC dc, int width, int height, int left, int top, UINT dpi);

// Blends the picture to (0, 0) of dc with constant alpha 255, neither scaled nor
// centred: a picture larger than width x height is cut at the right and bottom.
void BlendPictureClipped(winui::Image& picture, HDC dc, int width, int height);

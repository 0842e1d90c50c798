// Skin images: PNG resources of the executable decoded into images and their
// premultiplication.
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

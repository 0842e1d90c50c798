// The skin's pictures, decoded from the executable's PNG resources once per
// thread, form and DPI: every window and control of a thread draws from the same
// decoded picture, so a page's background is decoded once, not once per control.
// A thread has its own copies because a picture's memory device context may be
// used by one thread at a time (the custom page runs on a thread of its own).
#pragma once
#include <windows.h>

#include "winui/image.h"

enum class PictureForm {
  kAsDecoded,      // as GDI+ decoded it (alpha, if any, not premultiplied)
  kPremultiplied,  // ready for a per-pixel AlphaBlend
};

// The picture `id` (its 96-DPI resource id) as drawn for dpi: the set drawn
// for that scale, or the next larger set scaled down to the picture's size at
// dpi (skin_scale.h); an empty image when it cannot be loaded or decoded. It
// stays valid until the process ends; callers draw with it and never change it.
winui::Image& SkinPicture(WORD id, PictureForm form, UINT dpi = 96);

// The skin's pictures, decoded from the executable's PNG resources once per
// form and DPI for the process, and held by each thread that draws them in a
// bitmap of its own, kept while that thread's windows live: every window and
// control of a thread draws from the same picture, so a page's background is
// decoded once, not once per control or per opening of the page. A thread has
// its own bitmaps because a bitmap selected into one thread's memory device
// context cannot be selected into another's at the same time (the custom page
// runs on a thread of its own, a new one each time it opens); the decoded pixels
// are shared, read only.
//
// Lifetime: a thread that ends while the process goes on (the custom page's)
// calls ReleaseThreadPictures once its last window is destroyed; its pictures
// are freed and their room serves the next thread. A thread's controls hold
// references to its pictures only while their windows exist, so none outlives
// the release. The main thread's pictures stay until the process ends.
#pragma once
#include <windows.h>

#include "winui/image.h"

enum class PictureForm {
  kAsDecoded,      // as GDI+ decoded it (alpha, if any, not premultiplied)
  kPremultiplied,  // ready for a per-pixel AlphaBlend
};

// The picture `id` (its 96-DPI resource id) as drawn for dpi: the set drawn for
// that scale, or the next larger set scaled down to the picture's size at dpi
// (skin_scale.h). An empty image when it cannot be loaded or decoded, or when
// the table of live threads' pictures is full; either is logged once
// (base/debug_log.h). It stays valid until the calling thread calls
// ReleaseThreadPictures (or the process ends); callers draw with it and never
// change it.
winui::Image& SkinPicture(WORD id, PictureForm form, UINT dpi);

// Frees every picture the calling thread took. Call it when none of the
// thread's windows is left: every reference SkinPicture gave it is then invalid.
void ReleaseThreadPictures();

#include "controls/skin_pictures.h"

#include "base/debug_log.h"
#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_scale.h"

namespace {
struct CachedPicture {
  DWORD thread;  // 0: a free slot (no thread has the id 0)
  WORD id;
  PictureForm form;
  UINT dpi;
  winui::Image image;
};

// The pictures of the threads alive now: 27 pictures in two forms for the two
// wizard threads at three DPIs (a window moved across monitors of different
// scales) fit. A thread that ends gives its slots back (ReleaseThreadPictures),
// so the custom page opened again and again takes the same room. Were the table
// ever full, a picture not yet in it is not drawn (an empty image), and that is
// logged.
constexpr int kCacheSize = 384;
CachedPicture cache[kCacheSize];
SRWLOCK cacheLock = SRWLOCK_INIT;
winui::Image noPicture;

// The picture of the set drawn at a larger scale, resampled to its size at dpi.
void DecodeBetweenSets(winui::Image& image, WORD id, int setPercent, UINT dpi) {
  winui::Image drawn;
  LoadPngResource(&drawn, SkinSetImageId(id, setPercent), kPngType);
  const winui::Image& original = SkinPicture(id, PictureForm::kAsDecoded);
  if (drawn.IsNull() || original.IsNull()) return;
  const int frames = skin_image::FramesOf(id);
  PictureSize size = ScaledPictureSize(original.GetWidth(), original.GetHeight(), frames, dpi);
  if (!image.Create(size.width, size.height, drawn.HasAlphaChannel())) return;
  if (!ResampleFrames(static_cast<const uint8_t*>(drawn.GetBits()), drawn.GetWidth(),
                      drawn.GetHeight(), drawn.GetPitch(), static_cast<uint8_t*>(image.GetBits()),
                      size.width, size.height, image.GetPitch(), frames))
    image.Destroy();
  GdiFlush();
}

void Decode(winui::Image& image, WORD id, PictureForm form, UINT dpi) {
  const SkinSet set = SkinSetFor(dpi);
  if (set.exact)
    LoadPngResource(&image, SkinSetImageId(id, set.percent), kPngType);
  else
    DecodeBetweenSets(image, id, set.percent, dpi);
  if (form == PictureForm::kPremultiplied) PremultiplyAlpha(&image);
}

const char* FormName(PictureForm form) {
  return form == PictureForm::kPremultiplied ? "premultiplied" : "as decoded";
}
}  // namespace

winui::Image& SkinPicture(WORD id, PictureForm form, UINT dpi) {
  const DWORD thread = GetCurrentThreadId();
  CachedPicture* slot = nullptr;
  AcquireSRWLockExclusive(&cacheLock);
  for (CachedPicture& entry : cache) {
    if (entry.thread == thread && entry.id == id && entry.form == form && entry.dpi == dpi) {
      ReleaseSRWLockExclusive(&cacheLock);
      return entry.image;
    }
    if (!slot && entry.thread == 0) slot = &entry;
  }
  if (!slot) {
    ReleaseSRWLockExclusive(&cacheLock);
    // Not kept: the picture is asked for, and refused, again at the next paint.
    DebugLog("no room for picture %u (%s, %u dpi): %d pictures of live threads", id,
             FormName(form), dpi, kCacheSize);
    return noPicture;
  }
  slot->thread = thread;
  slot->id = id;
  slot->form = form;
  slot->dpi = dpi;
  ReleaseSRWLockExclusive(&cacheLock);
  // The slot is this thread's alone from here on: decoding needs no lock. A
  // picture that does not decode keeps its slot, empty, so it is logged once.
  Decode(slot->image, id, form, dpi);
  if (slot->image.IsNull())
    DebugLog("picture %u (%s, %u dpi) not decoded: drawn blank", id, FormName(form), dpi);
  return slot->image;
}

void ReleaseThreadPictures() {
  const DWORD thread = GetCurrentThreadId();
  AcquireSRWLockExclusive(&cacheLock);
  for (CachedPicture& entry : cache) {
    if (entry.thread != thread) continue;
    // Freed before the slot is given back: no other thread decodes into it meanwhile.
    entry.image.Destroy();
    entry.thread = 0;
  }
  ReleaseSRWLockExclusive(&cacheLock);
}

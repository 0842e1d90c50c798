#include "controls/skin_pictures.h"

#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_scale.h"

namespace {
struct CachedPicture {
  DWORD thread;
  WORD id;
  PictureForm form;
  UINT dpi;
  winui::Image image;
};

// 27 pictures in two forms for the two wizard threads at three DPIs (a window
// moved across monitors of different scales) fit; were the table ever full, a
// picture not yet in it is not drawn (an empty image).
constexpr int kCacheSize = 384;
CachedPicture cache[kCacheSize];
int cached = 0;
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
}  // namespace

winui::Image& SkinPicture(WORD id, PictureForm form, UINT dpi) {
  const DWORD thread = GetCurrentThreadId();
  AcquireSRWLockExclusive(&cacheLock);
  for (int i = 0; i < cached; ++i) {
    CachedPicture& entry = cache[i];
    if (entry.thread == thread && entry.id == id && entry.form == form &&
        entry.dpi == dpi) {
      ReleaseSRWLockExclusive(&cacheLock);
      return entry.image;
    }
  }
  if (cached == kCacheSize) {
    ReleaseSRWLockExclusive(&cacheLock);
    return noPicture;
  }
  CachedPicture& slot = cache[cached++];
  slot.thread = thread;
  slot.id = id;
  slot.form = form;
  slot.dpi = dpi;
  ReleaseSRWLockExclusive(&cacheLock);
  // The slot is this thread's alone from here on: decoding needs no lock.
  Decode(slot.image, id, form, dpi);
  return slot.image;
}

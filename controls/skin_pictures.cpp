#include "controls/skin_pictures.h"

#include "controls/png_resource.h"
#include "controls/skin.h"

namespace {
struct CachedPicture {
  DWORD thread;
  WORD id;
  PictureForm form;
  winui::Image image;
};

// 27 pictures in two forms for the two wizard threads fit; were the table
// ever full, a picture not yet in it is not drawn (an empty image).
constexpr int kCacheSize = 128;
CachedPicture cache[kCacheSize];
int cached = 0;
SRWLOCK cacheLock = SRWLOCK_INIT;
winui::Image noPicture;

void Decode(winui::Image& image, WORD id, PictureForm form) {
  LoadPngResource(&image, id, kPngType);
  if (form == PictureForm::kPremultiplied) PremultiplyAlpha(&image);
}
}  // namespace

winui::Image& SkinPicture(WORD id, PictureForm form) {
  const DWORD thread = GetCurrentThreadId();
  AcquireSRWLockExclusive(&cacheLock);
  for (int i = 0; i < cached; ++i) {
    CachedPicture& entry = cache[i];
    if (entry.thread == thread && entry.id == id && entry.form == form) {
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
  ReleaseSRWLockExclusive(&cacheLock);
  // The slot is this thread's alone from here on: decoding needs no lock.
  Decode(slot.image, id, form);
  return slot.image;
}

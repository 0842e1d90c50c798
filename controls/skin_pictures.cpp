#include "controls/skin_pictures.h"

#include <cstdint>
#include <cstring>

#include "base/debug_log.h"
#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_scale.h"

namespace {
const char* FormName(PictureForm form) {
  return form == PictureForm::kPremultiplied ? "premultiplied" : "as decoded";
}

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

// Each picture's pixels as decoded (and premultiplied) for a form and DPI, once
// for the process: a thread's picture is a copy of them in a bitmap of its own,
// so opening the custom page again decodes nothing. These bitmaps are never
// selected into a device context; after their one decoding they are only read.
// 27 pictures in two forms at four DPIs fit; beyond that a thread decodes its
// picture for itself.
struct DecodedPicture {
  bool taken;
  WORD id;
  PictureForm form;
  UINT dpi;
  INIT_ONCE once;  // the decoding, by whichever thread asks first
  winui::Image pixels;
};
constexpr int kDecodedSize = 27 * 2 * 4;
DecodedPicture decoded[kDecodedSize];
SRWLOCK decodedLock = SRWLOCK_INIT;

const winui::Image* Decoded(WORD id, PictureForm form, UINT dpi);

// The picture of the set drawn at a larger scale, resampled to its size at dpi.
void DecodeBetweenSets(winui::Image& image, WORD id, int setPercent, UINT dpi) {
  winui::Image drawn;
  LoadPngResource(&drawn, SkinSetImageId(id, setPercent), kPngType);
  winui::Image own;
  const winui::Image* original = Decoded(id, PictureForm::kAsDecoded, 96);
  if (!original) {
    LoadPngResource(&own, id, kPngType);
    original = &own;
  }
  if (drawn.IsNull() || original->IsNull()) return;
  const int frames = skin_image::FramesOf(id);
  PictureSize size = ScaledPictureSize(original->GetWidth(), original->GetHeight(), frames, dpi);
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

BOOL CALLBACK DecodeOnce(PINIT_ONCE, void* picture, void**) {
  auto* entry = static_cast<DecodedPicture*>(picture);
  Decode(entry->pixels, entry->id, entry->form, entry->dpi);
  return TRUE;
}

// The shared pixels of a picture (an empty image when it does not decode); null
// when the table has no room for it.
const winui::Image* Decoded(WORD id, PictureForm form, UINT dpi) {
  DecodedPicture* entry = nullptr;
  AcquireSRWLockExclusive(&decodedLock);
  // Entries are never given back, so the taken ones come first: the first free
  // slot ends the search.
  for (DecodedPicture& d : decoded) {
    if (d.taken && d.id == id && d.form == form && d.dpi == dpi) {
      entry = &d;
      break;
    }
    if (!d.taken) {
      d.taken = true;
      d.id = id;
      d.form = form;
      d.dpi = dpi;
      InitOnceInitialize(&d.once);
      entry = &d;
      break;
    }
  }
  ReleaseSRWLockExclusive(&decodedLock);
  if (!entry) return nullptr;
  // A thread asking while another decodes waits for it. DecodeOnce never fails.
  InitOnceExecuteOnce(&entry->once, DecodeOnce, entry, nullptr);
  return &entry->pixels;
}

// The thread's own bitmap with the shared pixels of the picture.
void TakePicture(winui::Image& image, WORD id, PictureForm form, UINT dpi) {
  const winui::Image* pixels = Decoded(id, form, dpi);
  if (!pixels) {
    DebugLog("picture %u (%s, %u dpi) decoded for this thread alone: %d shared already", id,
             FormName(form), dpi, kDecodedSize);
    Decode(image, id, form, dpi);
    return;
  }
  if (pixels->IsNull() ||
      !image.Create(pixels->GetWidth(), pixels->GetHeight(), pixels->HasAlphaChannel()))
    return;
  const auto* from = static_cast<const uint8_t*>(pixels->GetBits());
  auto* to = static_cast<uint8_t*>(image.GetBits());
  for (int y = 0; y < pixels->GetHeight(); ++y)
    std::memcpy(to + static_cast<ptrdiff_t>(image.GetPitch()) * y,
                from + static_cast<ptrdiff_t>(pixels->GetPitch()) * y,
                static_cast<size_t>(pixels->GetWidth()) * 4);
  GdiFlush();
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
  TakePicture(slot->image, id, form, dpi);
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

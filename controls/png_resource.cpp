/*
 * Copies a PNG resource of the running executable into memory of its own, decodes it through a
 * stream, and separately readies a decoded picture for per-pixel blending. The image is emptied
 * before the resource is looked up, so a failed lookup leaves no old picture behind.
 */
#include "controls/png_resource.h"

#include <cstring>

#include "controls/premultiply.h"

bool LoadPngResource(winui::Image* image, WORD id, const wchar_t* type) {
  if (!image) return false;
  image->Destroy();
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), type);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(self, found);
  if (!loaded) return false;
  const void* bytes = LockResource(loaded);
  DWORD size = SizeofResource(self, found);
  if (bytes && size) {
    // The decoder reads through a stream that may outlive nothing but this
    // call; a movable copy lets the stream own and free it.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    void* target = copy ? GlobalLock(copy) : nullptr;
    if (target) {
      std::memcpy(target, bytes, size);
      GlobalUnlock(copy);
      IStream* stream = nullptr;
      // TRUE hands the copy to the stream, which frees it at its last Release. Without a stream
      // the copy is still ours, hence the GlobalFree below.
      if (SUCCEEDED(CreateStreamOnHGlobal(copy, TRUE, &stream)) && stream) {
        image->Load(stream);
        stream->Release();
      } else {
        GlobalFree(copy);
      }
    } else if (copy) {
      GlobalFree(copy);
    }
  }
  FreeResource(loaded);
  return true;
}

void PremultiplyAlpha(winui::Image* image) {
  if (!image || image->IsNull() || image->GetBPP() != 32 || !image->HasAlphaChannel()) return;
  PremultiplyPixels(static_cast<uint8_t*>(image->GetBits()), image->GetWidth(),
                    image->GetHeight(), image->GetPitch());
  GdiFlush();
}

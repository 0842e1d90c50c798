/*
 * Decodes a picture stream into memory that GDI can draw from, and draws it. Load has GDI+ decode
 * the stream, lets Create allocate the DIB section and copies the rows into it. The drawing
 * methods go through GetDC, which makes the memory device context on first use. Destroy is the way
 * back to the empty state; Load and Create both begin with it, so a failed call does not leave the
 * previous picture behind.
 */
#include "winui/image.h"

#include <cstdint>
#include <cstring>

#include "winui/gdiplus_runtime.h"

namespace winui {
namespace {

// Owns the GDI+ bitmap for the length of Load, so that the early returns there dispose of it too;
// a copy would dispose of the same bitmap twice.
class DecodedBitmap {
 public:
  DecodedBitmap(const GdiplusFlatApi* api, IStream* stream) : api_(api) {
    if (api_ && stream && api_->createBitmapFromStream(stream, &bitmap_) != 0) bitmap_ = nullptr;
  }
  ~DecodedBitmap() {
    if (bitmap_) api_->disposeImage(bitmap_);
  }
  DecodedBitmap(const DecodedBitmap&) = delete;
  DecodedBitmap& operator=(const DecodedBitmap&) = delete;
  GpBitmap* get() const { return bitmap_; }

 private:
  const GdiplusFlatApi* api_;
  GpBitmap* bitmap_ = nullptr;
};

constexpr int kMaxSide = 16384;

}  // namespace

bool Image::Load(IStream* stream) {
  Destroy();
  const GdiplusFlatApi* api = GdiplusApi();
  DecodedBitmap decoded(api, stream);
  // Also covers a null api: no bitmap is created then, so the calls through api below are not
  // reached.
  if (!decoded.get()) return false;

  UINT width = 0, height = 0;
  INT format = 0;
  if (api->getImageWidth(decoded.get(), &width) != 0 ||
      api->getImageHeight(decoded.get(), &height) != 0 ||
      api->getImagePixelFormat(decoded.get(), &format) != 0)
    return false;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  // The format's flag bits decide: 0x0026200A has 0x00040000 set and 0x00010000 clear, so it
  // counts as alpha, while an indexed format is held opaque even with an alpha flag.
  bool alpha = (format & (kPixelFormatAlpha | kPixelFormatPAlpha)) != 0 &&
               (format & kPixelFormatIndexed) == 0;

  if (!Create(static_cast<int>(width), static_cast<int>(height), alpha)) return false;

  GpRect all = {0, 0, static_cast<INT>(width), static_cast<INT>(height)};
  GpBitmapData locked = {};
  // The lock has GDI+ convert the source format to 32 bits per pixel, so a row holds width * 4
  // bytes, the same as pitch_.
  if (api->bitmapLockBits(decoded.get(), &all, kImageLockModeRead, kPixelFormat32bppARGB,
                          &locked) != 0) {
    Destroy();
    return false;
  }
  for (UINT y = 0; y < height; ++y) {
    const auto* from = static_cast<const uint8_t*>(locked.scan0) +
                       static_cast<ptrdiff_t>(locked.stride) * static_cast<ptrdiff_t>(y);
    auto* to = static_cast<uint8_t*>(bits_) + static_cast<ptrdiff_t>(pitch_) * y;
    std::memcpy(to, from, static_cast<size_t>(pitch_));
    // A picture without alpha channel is opaque, whatever its palette says.
    if (!alpha)
      for (UINT x = 0; x < width; ++x) to[x * 4 + 3] = 0xFF;
  }
  api->bitmapUnlockBits(decoded.get(), &locked);
  GdiFlush();
  return true;
}

bool Image::Create(int width, int height, bool alpha) {
  Destroy();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  bitmap_ = bitmap;
  bits_ = bits;
  width_ = width;
  height_ = height;
  // Four bytes a pixel keep the rows on the DWORD boundary a DIB needs, without padding: 3 pixels
  // give 12 bytes.
  pitch_ = width * 4;
  hasAlpha_ = alpha;
  return true;
}

void Image::Destroy() {
  // A bitmap still selected into a device context cannot be deleted, so the original one is
  // selected back first.
  if (dc_) {
    SelectObject(dc_, dcOldBitmap_);
    DeleteDC(dc_);
    dc_ = nullptr;
    dcOldBitmap_ = nullptr;
  }
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = pitch_ = 0;
  hasAlpha_ = false;
}

HDC Image::GetDC() {
  if (!bitmap_) return nullptr;
  if (!dc_) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    dcOldBitmap_ = SelectObject(dc, bitmap_);
    dc_ = dc;
  }
  return dc_;
}

// Compares by subtraction, since x + width could overflow. In a picture 100 wide, x = 90 with
// width 20 fails because 90 > 80.
bool Image::SourceInside(int x, int y, int width, int height) const {
  return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= width_ - width &&
         y <= height_ - height;
}

bool Image::Draw(HDC dc, const RECT& dest, const RECT& source) {
  int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  int sw = source.right - source.left, sh = source.bottom - source.top;
  if (hasAlpha_) {
    BYTE operation = AC_SRC_OVER;
    return AlphaBlend(dc, dest.left, dest.top, dw, dh, source.left, source.top, sw, sh, 255,
                      operation);
  }
  HDC from = GetDC();
  if (!dc || !from || !SourceInside(source.left, source.top, sw, sh)) return false;
  // COLORONCOLOR drops surplus pixels when shrinking instead of combining their colours; the
  // caller's mode is put back afterwards.
  int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  BOOL ok = StretchBlt(dc, dest.left, dest.top, dw, dh, from, source.left, source.top, sw, sh,
                       SRCCOPY);
  if (oldMode) SetStretchBltMode(dc, oldMode);
  return ok != FALSE;
}

bool Image::AlphaBlend(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSource,
                       int ySource, int sourceWidth, int sourceHeight, BYTE constantAlpha,
                       BYTE operation) {
  HDC from = GetDC();
  if (!dc || !from || !SourceInside(xSource, ySource, sourceWidth, sourceHeight)) return false;
  BLENDFUNCTION blend = {operation, 0, constantAlpha,
                         static_cast<BYTE>(hasAlpha_ ? AC_SRC_ALPHA : 0)};
  return GdiAlphaBlend(dc, xDest, yDest, destWidth, destHeight, from, xSource, ySource,
                       sourceWidth, sourceHeight, blend) != FALSE;
}

bool Image::BitBlt(HDC dc, int xDest, int yDest, int width, int height, int xSource, int ySource,
                   DWORD rop) {
  HDC from = GetDC();
  if (!dc || !from) return false;
  // The :: is needed, as the member of the same name hides the GDI function.
  return ::BitBlt(dc, xDest, yDest, width, height, from, xSource, ySource, rop) != FALSE;
}

}  // namespace winui

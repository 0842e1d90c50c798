// A decoded picture held as a GDI DIB section, decoded through GDI+'s flat API.
// Every picture is held as 32 bits per pixel, top-down, in blue, green, red,
// alpha byte order. Pictures that GDI+ decodes with an alpha channel keep it,
// not premultiplied, and report HasAlphaChannel; all others are held opaque.
// Whether an indexed PNG with a transparency table comes with alpha is GDI+'s
// decision (it varies between implementations).
#pragma once
#include <windows.h>
#include <objidl.h>

namespace winui {

class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() { Destroy(); }

  // Replaces the picture with the one decoded from the stream. On failure the
  // image is left empty.
  bool Load(IStream* stream);
  // Replaces the picture with a width x height one, every pixel zero, to be
  // filled through GetBits; with an alpha channel or opaque. False (empty) on failure.
  bool Create(int width, int height, bool alpha);
  void Destroy();

  bool IsNull() const { return bitmap_ == nullptr; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBPP() const { return bitmap_ ? 32 : 0; }
  // Bytes from one row to the next; rows are always addressed through it.
  int GetPitch() const { return pitch_; }
  // The first row's first pixel.
  void* GetBits() { return bits_; }
  const void* GetBits() const { return bits_; }
  bool HasAlphaChannel() const { return hasAlpha_; }
  HBITMAP GetBitmap() const { return bitmap_; }

  // Equal sizes and no alpha channel: an opaque copy; with an alpha channel:
  // a per-pixel blend of the pixels as they are.
  bool Draw(HDC dc, const RECT& dest, const RECT& source);
  // GDI AlphaBlend with the given constant alpha and operation, per-pixel
  // (AC_SRC_ALPHA) only for a picture with an alpha channel, which must then
  // be premultiplied. A source rectangle outside the picture draws nothing.
  bool AlphaBlend(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSource,
                  int ySource, int sourceWidth, int sourceHeight, BYTE constantAlpha = 255,
                  BYTE operation = AC_SRC_OVER);
  bool BitBlt(HDC dc, int xDest, int yDest, int width, int height, int xSource, int ySource,
              DWORD rop = SRCCOPY);
  // The image's own memory device context with the picture selected, kept
  // until Destroy; null for an empty image.
  HDC GetDC();

 private:
  bool SourceInside(int x, int y, int width, int height) const;

  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  bool hasAlpha_ = false;
  HDC dc_ = nullptr;
  HGDIOBJ dcOldBitmap_ = nullptr;
};

}  // namespace winui

// The one off-screen picture of the window code: a memory device context
// compatible with the screen holding a bitmap compatible with a window's
// device context. Controls keep their finished picture in one, the pages and
// dialogs their background, the progress page its bar pieces. Built once,
// copied to the screen on every paint.
#pragma once
#include <windows.h>

class ControlSurface {
 public:
  // How DrawImage puts a skin image on the surface.
  enum class Blend {
    kAsDecoded,      // the image's own Draw: a copy, or a blend of its pixels as they are
    kPremultiplied,  // premultiplied first, then blended with per-pixel alpha
  };

  ControlSurface() = default;
  ControlSurface(const ControlSurface&) = delete;
  ControlSurface& operator=(const ControlSurface&) = delete;
  ~ControlSurface() { Release(); }

  // A width x height surface whose bitmap is compatible with `window` (the
  // screen when null). Replaces any earlier surface. False when a GDI object
  // can't be created: the surface is then empty and draws and copies do nothing.
  bool Create(HWND window, int width, int height);
  // In one order for every surface: what the device context held at creation
  // goes back into it, the device context is deleted, then the bitmap, then
  // a font the surface owns.
  void Release();

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void Fill(COLORREF colour);
  // Selects `font` for the rest of the surface's life; the surface owns it.
  void SelectFont(HFONT font);
  // A skin image as drawn for dpi at (x, y) at its own size; nothing when it
  // does not load.
  void DrawImage(WORD id, int x, int y, Blend blend, UINT dpi);
  // Text at (x, y): transparent background, a font of the face and negative
  // height selected for the call.
  void DrawText(const wchar_t* text, int x, int y, COLORREF colour, const wchar_t* face,
                int height, UINT align = TA_LEFT | TA_TOP);

  // BitBlt of the whole surface to (x, y) of dest, SRCCOPY.
  void CopyTo(HDC dest, int x = 0, int y = 0) const;
  // TransparentBlt to (0, 0) with white as the key: pure white pixels stay unpainted.
  void CopyKeyedTo(HDC dest) const;

  // The whole surface onto window's client area at (0, 0), plain or keyed:
  // ShowNow at once through a device context of the window, Paint as the
  // answer to WM_PAINT (it validates the window even when nothing is drawn).
  enum class Copy { kPlain, kKeyed };
  void ShowNow(HWND window, Copy copy = Copy::kPlain) const;
  void Paint(HWND window, Copy copy = Copy::kPlain) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A window's background picture: a memory device context compatible with the
// screen holding a bitmap compatible with the window, built once from a skin
// image and copied to the window on every erase.
#pragma once
#include <windows.h>

#include "winui/image.h"

class DialogSurface {
 public:
  DialogSurface() = default;
  DialogSurface(const DialogSurface&) = delete;
  DialogSurface& operator=(const DialogSurface&) = delete;
  ~DialogSurface() { Release(); }

  // A surface of the given size for `window`; false when GDI refuses.
  bool Create(HWND window, int width, int height);
  void Release();
  // Draws a skin image at (x, y). premultiply: blend with per-pixel alpha after
  // premultiplying; otherwise the image's own Draw (copy, or blend as it is).
  void DrawImage(WORD id, int x, int y, bool premultiply);
  // Text at (x, y) with a transparent background.
  void DrawText(const wchar_t* text, int x, int y, COLORREF colour, const wchar_t* face,
                int height, UINT align = TA_LEFT | TA_TOP);

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void CopyTo(HDC dest) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// The frame both small dialogs share: 300 x 150, centred over the owner, cut
// corners, and image 215 as the background surface.
void SetUpSkinDialog(HWND dialog, DialogSurface& background);

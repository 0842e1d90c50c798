/*
 * Keeps a window's background in an off-screen bitmap, so that an erase is a single copy. Create
 * must succeed before there is anything to draw on; without a device context, DrawImage and CopyTo
 * do nothing.
 */
#include "wizard/dialog_surface.h"

#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/window_effects.h"
#include "winui/center_window.h"

bool DialogSurface::Create(HWND window, int width, int height) {
  Release();
  HDC windowDc = GetDC(window);
  if (!windowDc) return false;
  dc_ = CreateCompatibleDC(nullptr);
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would be monochrome too.
  bitmap_ = CreateCompatibleBitmap(windowDc, width, height);
  ReleaseDC(window, windowDc);
  if (!dc_ || !bitmap_) {
    Release();
    return false;
  }
  oldBitmap_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
  FillSolidRect(dc_, 0, 0, width, height, kSkinBase);
  return true;
}

void DialogSurface::Release() {
  // The old bitmap goes back first, since GDI will not delete one still selected. Each handle is
  // tested alone because Create can fail with only one made.
  if (dc_) {
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  oldBitmap_ = nullptr;
  width_ = height_ = 0;
}

void DialogSurface::DrawImage(WORD id, int x, int y, bool premultiply) {
  if (!dc_) return;
  winui::Image image;
  LoadPngResource(&image, id, kPngType);
  if (image.IsNull()) return;
  int w = image.GetWidth(), h = image.GetHeight();
  if (premultiply) {
    // AlphaBlend expects colour already scaled by alpha: a channel of 200 at alpha 51 must arrive
    // as 40.
    PremultiplyAlpha(&image);
    image.AlphaBlend(dc_, x, y, w, h, 0, 0, w, h, 255, AC_SRC_OVER);
  } else {
    RECT dest = {x, y, x + w, y + h};
    RECT source = {0, 0, w, h};
    image.Draw(dc_, dest, source);
  }
}

void DialogSurface::DrawText(const wchar_t* text, int x, int y, COLORREF colour,
                             const wchar_t* face, int height, UINT align) {
  DrawSkinText(dc_, x, y, text, colour, face, height, false, align);
}

void DialogSurface::CopyTo(HDC dest) const {
  if (dc_) BitBlt(dest, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
}

void SetUpSkinDialog(HWND dialog, DialogSurface& background) {
  // Sized first, so that centring works from the final size.
  MoveWindow(dialog, 0, 0, 300, 150, TRUE);
  winui::CenterWindow(dialog, nullptr);
  SetPolygonRegion(dialog, kDialogRegion, 8);
  background.Create(dialog, 300, 150);
  SetBkMode(background.dc(), TRANSPARENT);
  background.DrawImage(215, 0, 0, false);
}

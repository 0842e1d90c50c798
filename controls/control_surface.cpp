/*
 * Owns a memory device context, its bitmap and, if one was selected, a font; a null dc_ marks the
 * surface as empty. Create starts with Release and stores the new handles only when both the
 * device context and the bitmap exist, so a half-built surface is never kept. Drawing changes the
 * memory bitmap alone, and ShowNow or Paint then brings it to a window.
 */
#include "controls/control_surface.h"

#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_pictures.h"

bool ControlSurface::Create(HWND window, int width, int height) {
  Release();
  HDC windowDc = GetDC(window);
  if (!windowDc) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  // Made from the window's device context because a fresh memory one holds a monochrome bitmap,
  // and a bitmap compatible with that would be monochrome too. A width of 0 still gets a bitmap 1
  // pixel wide, while width_ stays 0.
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width > 0 ? width : 1, height > 0 ? height : 1);
  ReleaseDC(window, windowDc);
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  dc_ = dc;
  bitmap_ = bitmap;
  oldBitmap_ = SelectObject(dc, bitmap);
  width_ = width;
  height_ = height;
  return true;
}

void ControlSurface::Release() {
  if (dc_) {
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  if (font_) DeleteObject(font_);
  // Everything is cleared so that a second Release, from Create or the destructor, finds nothing
  // to free.
  dc_ = nullptr;
  bitmap_ = nullptr;
  oldBitmap_ = nullptr;
  font_ = nullptr;
  oldFont_ = nullptr;
  width_ = height_ = 0;
}

void ControlSurface::Fill(COLORREF colour) {
  if (dc_) FillSolidRect(dc_, 0, 0, width_, height_, colour);
}

void ControlSurface::SelectFont(HFONT font) {
  if (!dc_ || !font) {
    // The font belongs to the surface from the call on, so it is deleted here when there is no
    // device context to select it into; the caller must not use it afterwards.
    if (font) DeleteObject(font);
    return;
  }
  HGDIOBJ old = SelectObject(dc_, font);
  // Only the first call gets back the font the device context started with. Later calls get the
  // previous font_, which is deleted just below and must not be what Release selects again.
  if (!oldFont_) oldFont_ = old;
  if (font_) DeleteObject(font_);  // no longer selected
  font_ = font;
}

void ControlSurface::DrawImage(WORD id, int x, int y, Blend blend, UINT dpi) {
  if (!dc_) return;
  winui::Image& image = SkinPicture(
      id, blend == Blend::kPremultiplied ? PictureForm::kPremultiplied : PictureForm::kAsDecoded,
      dpi);
  if (image.IsNull()) return;
  int w = image.GetWidth(), h = image.GetHeight();
  if (blend == Blend::kPremultiplied) {
    image.AlphaBlend(dc_, x, y, w, h, 0, 0, w, h, 255, AC_SRC_OVER);
  } else {
    RECT dest = {x, y, x + w, y + h};
    RECT source = {0, 0, w, h};
    image.Draw(dc_, dest, source);
  }
}

void ControlSurface::DrawText(const wchar_t* text, int x, int y, COLORREF colour,
                              const wchar_t* face, int height, UINT align) {
  DrawSkinText(dc_, x, y, text, colour, face, height, false, align);
}

void ControlSurface::CopyTo(HDC dest, int x, int y) const {
  if (dc_ && dest) BitBlt(dest, x, y, width_, height_, dc_, 0, 0, SRCCOPY);
}

void ControlSurface::CopyKeyedTo(HDC dest) const {
  if (dc_ && dest)
    GdiTransparentBlt(dest, 0, 0, width_, height_, dc_, 0, 0, width_, height_, kColourKey);
}

namespace {
void CopyAs(const ControlSurface& surface, HDC dest, ControlSurface::Copy copy) {
  if (copy == ControlSurface::Copy::kKeyed)
    surface.CopyKeyedTo(dest);
  else
    surface.CopyTo(dest);
}
}  // namespace

void ControlSurface::ShowNow(HWND window, Copy copy) const {
  HDC dest = GetDC(window);
  if (!dest) return;
  CopyAs(*this, dest, copy);
  ReleaseDC(window, dest);
}

void ControlSurface::Paint(HWND window, Copy copy) const {
  PAINTSTRUCT paint;
  HDC dest = BeginPaint(window, &paint);
  if (dest) CopyAs(*this, dest, copy);
  EndPaint(window, &paint);
}

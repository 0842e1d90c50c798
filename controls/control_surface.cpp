#include "controls/control_surface.h"

#include "controls/skin.h"

bool ControlSurface::Create(HWND control, int width, int height) {
  Release();
  HDC windowDc = GetDC(control);
  if (!windowDc) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width > 0 ? width : 1, height > 0 ? height : 1);
  ReleaseDC(control, windowDc);
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  SelectObject(dc, bitmap);
  dc_ = dc;
  bitmap_ = bitmap;
  width_ = width;
  height_ = height;
  return true;
}

void ControlSurface::Release() {
  if (dc_) DeleteDC(dc_);
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  width_ = height_ = 0;
}

void ControlSurface::CopyTo(HDC dest) const {
  if (dc_ && dest) BitBlt(dest, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
}

void ControlSurface::CopyKeyedTo(HDC dest) const {
  if (dc_ && dest)
    GdiTransparentBlt(dest, 0, 0, width_, height_, dc_, 0, 0, width_, height_, kColourKey);
}

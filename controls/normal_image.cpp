/*
 * Blends a picture over the key colour once the window is created, then answers WM_PAINT with a
 * keyed copy, so what the picture leaves uncovered is not painted.
 */
#include "controls/normal_image.h"

#include "controls/png_resource.h"
#include "controls/skin.h"

HWND CNormalImage::Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style,
                          DWORD exStyle, int controlId, int pictureId) {
  pictureId_ = pictureId;
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  HWND window = CreateControl(parent, rect, name, style, exStyle, static_cast<UINT>(controlId),
                              nullptr);
  if (window) BuildSurface();
  return window;
}

void CNormalImage::BuildSurface() {
  if (!surface_.Create(hwnd_, width_, height_)) return;
  HDC dc = surface_.dc();
  // Has to come before the blend: pixels the picture does not cover must hold exactly the key
  // colour to drop out in CopyKeyedTo. A half-transparent pixel mixes with the key and is painted
  // as that mixture.
  FillSolidRect(dc, 0, 0, width_, height_, kColourKey);
  winui::Image picture;
  LoadPngResource(&picture, static_cast<WORD>(pictureId_), kPngType);
  BlendPictureClipped(picture, dc, width_, height_);
  picture.Destroy();
}

bool CNormalImage::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
  if (message != WM_PAINT) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  if (dc) surface_.CopyKeyedTo(dc);
  EndPaint(hwnd_, &paint);
  result = 0;
  return true;
}

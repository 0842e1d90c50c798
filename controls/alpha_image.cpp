/*
 * Blends a picture with alpha over its piece of the page background once, right after the window
 * is created, and from then on answers WM_PAINT by copying the finished surface. The window has to
 * exist first, since its handle gives both the compatible bitmap and the control's place on the
 * parent.
 */
#include "controls/alpha_image.h"

#include "controls/png_resource.h"
#include "controls/skin.h"

HWND CAlphaImage::Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style,
                         DWORD exStyle, int controlId, int pictureId) {
  pictureId_ = pictureId;
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  HWND window = CreateControl(parent, rect, name, style, exStyle, static_cast<UINT>(controlId),
                              nullptr);
  if (window) BuildSurface();
  return window;
}

void CAlphaImage::BuildSurface() {
  RECT place;
  if (!GetWindowRect(hwnd_, &place)) return;
  // The background is cut by position on the parent, not on the screen: a control at screen (510,
  // 320) whose parent's client area starts at (500, 300) takes the section from (10, 20).
  POINT origin = {place.left, place.top};
  ScreenToClient(GetParent(hwnd_), &origin);
  if (!surface_.Create(hwnd_, width_, height_)) return;
  HDC dc = surface_.dc();
  DrawBackgroundSection(dc, width_, height_, origin.x, origin.y);
  winui::Image picture;
  LoadPngResource(&picture, static_cast<WORD>(pictureId_), kPngType);
  PremultiplyAlpha(&picture);
  BlendPictureClipped(picture, dc, width_, height_);
  picture.Destroy();
}

bool CAlphaImage::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
  if (message != WM_PAINT) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  if (dc) surface_.CopyTo(dc);
  EndPaint(hwnd_, &paint);
  result = 0;
  return true;
}

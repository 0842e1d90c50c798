// A control's off-screen picture: a memory device context compatible with the
// screen holding a bitmap compatible with the control's window, exactly as
// large as the control. Built once, copied to the screen on every paint.
#pragma once
#include <windows.h>

class ControlSurface {
 public:
  ControlSurface() = default;
  ControlSurface(const ControlSurface&) = delete;
  ControlSurface& operator=(const ControlSurface&) = delete;
  ~ControlSurface() { Release(); }

  // Replaces any earlier surface. False when a GDI object can't be created
  // (the surface is then empty and copies draw nothing).
  bool Create(HWND control, int width, int height);
  // The device context goes first, which lets go of the bitmap, then the bitmap.
  void Release();

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // BitBlt(dest, 0, 0, w, h, surface, 0, 0, SRCCOPY)
  void CopyTo(HDC dest) const;
  // TransparentBlt to (0, 0) with white as the key: pure white pixels stay unpainted.
  void CopyKeyedTo(HDC dest) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

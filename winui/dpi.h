// The DPI of the wizard's windows. The process asks to be told each window's
// own DPI (per-monitor awareness, version 2 where the system has it); every
// window reads its DPI once, when it is created, and again from
// WM_DPICHANGED, and hands it to its controls. Lengths are scaled with one rule
// (winui/dpi_scale.h).
#pragma once
#include <windows.h>

#include "winui/dpi_scale.h"

namespace winui {

// Where the manifest's awareness entry is not read, asks for it through the
// newest interface the system has: per-monitor v2 (Windows 10 1703), per-monitor
// v1 (Windows 10 1607, then Windows 8.1), system-aware (Windows Vista). Called
// before the first window; a refusal (the manifest already set it) is ignored.
void DeclareDpiAwareness();

// The DPI `window` is shown at: per window where the system knows it, the
// system's DPI otherwise; 96 when neither can be read.
UINT DpiOfWindow(HWND window);

// The wizard lays out its dialogs itself: the system neither resizes a dialog
// nor moves or re-fonts its controls when its DPI changes (Windows 10 1703's
// default for per-monitor v2 dialogs). Nothing on systems without it.
void KeepOwnDialogLayout(HWND dialog);
void KeepOwnControlFont(HWND control);

// A window moved and sized to `rect` (in its parent's coordinates) at a DPI
// change, with nothing painted: the caller redraws once its layout is whole.
void PlaceWithoutRedraw(HWND window, const RECT& rect);

// A window's DPI and its lengths. Always made from a value: nothing is at
// 96 DPI by default.
class Dpi {
 public:
  explicit constexpr Dpi(UINT value) : value_(value ? value : kBaseDpi) {}

  UINT value() const { return value_; }
  bool operator==(const Dpi& other) const { return value_ == other.value_; }
  bool operator!=(const Dpi& other) const { return value_ != other.value_; }

  // A length (also a negative font height) at 96 DPI, at this DPI.
  int operator()(int v) const { return ScaleLength(v, value_); }
  // A rectangle scaled by its origin and size apart.
  RECT Rect(const RECT& r) const;
  POINT Point(POINT p) const { return {(*this)(p.x), (*this)(p.y)}; }

 private:
  UINT value_;
};

}  // namespace winui

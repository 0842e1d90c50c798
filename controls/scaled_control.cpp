#include "controls/scaled_control.h"

HWND ScaledControl::CreateScaled(ATOM windowClass, HWND parent, const RECT& rect96,
                                 winui::Dpi dpi, const wchar_t* name, DWORD style, DWORD exStyle,
                                 UINT id, void* createParam) {
  // Set before the window exists: a control reads its size while it is created.
  dpi_ = dpi;
  rect96_ = rect96;
  return CreateWithClass(windowClass, parent, Place(), name, style, exStyle, id, createParam);
}

void ScaledControl::Rescale(winui::Dpi dpi) {
  dpi_ = dpi;
  if (!hwnd_) return;  // never created: nothing to move
  winui::PlaceWithoutRedraw(hwnd_, Place());
  DrawForScale();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

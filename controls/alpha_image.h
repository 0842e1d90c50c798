// A picture with alpha (logo, banner, promotion picture) blended once onto the
// page background under it. Created without SS_NOTIFY, so presses fall
// through to the page, which drags itself.
#pragma once
#include <windows.h>

#include "controls/control_surface.h"
#include "winui/static_control.h"

class CAlphaImage : public winui::StaticControlImpl<CAlphaImage> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVAlphaImage";

  HWND Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style, DWORD exStyle,
              int controlId, int pictureId);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  void BuildSurface();

  int pictureId_ = 0;
  int width_ = 0;
  int height_ = 0;
  ControlSurface surface_;
};

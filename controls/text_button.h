// The underlined link text "许可协议" on the page background. No hover or
// pressed look; a release on it posts the click notification.
#pragma once
#include <windows.h>

#include "controls/control_surface.h"
#include "controls/scaled_control.h"
#include "winui/dpi.h"

class CTextButton : public ScaledControlImpl<CTextButton> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVTextButton";

  // The creation parameter is handed on to the window creation; nothing reads
  // it. rect96 in the parent's client coordinates at 96 DPI, created at the
  // parent's dpi.
  HWND Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name, DWORD style,
              DWORD exStyle, int controlId, void* createParam);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  // The link text at the scale's font size on the page background under it.
  void DrawForScale() override;

  ControlSurface surface_;
  int controlId_ = 0;
};

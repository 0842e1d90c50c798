// The underlined link text "许可协议" on the page background. No hover or
// pressed look; a release on it posts the click notification.
#pragma once
#include <windows.h>

#include "controls/control_surface.h"
#include "winui/dpi.h"
#include "winui/static_control.h"

class CTextButton : public winui::StaticControlImpl<CTextButton> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVTextButton";

  // The creation parameter is handed on to the window creation; nothing reads
  // it. Rectangle in the parent's client coordinates, at the parent's DPI.
  HWND Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style, DWORD exStyle,
              int controlId, void* createParam, winui::Dpi dpi = winui::Dpi());
  // The parent's DPI changed: the link takes its new rectangle and font size.
  void Rescale(const RECT& rect, winui::Dpi dpi);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  void BuildSurface(int left, int top);

  ControlSurface surface_;
  int controlId_ = 0;
  int width_ = 0;
  int height_ = 0;
  winui::Dpi dpi_;
};

// A picture shown through the white colour key (the right end of the progress
// bar): its white pixels, and everything the picture does not cover, leave the
// page visible. Created without SS_NOTIFY.
#pragma once
#include <windows.h>

#include "controls/control_surface.h"
#include "winui/static_control.h"

class CNormalImage : public winui::StaticControlImpl<CNormalImage> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVNormalImage";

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

// The large white percentage number of the progress page. Its surface keeps
// the number font selected; SetPercent wipes the old number with the page
// background under the control and draws the new one at once.
#pragma once
#include <windows.h>

#include "controls/control_surface.h"
#include "controls/percent_text.h"
#include "winui/dpi.h"
#include "winui/image.h"
#include "winui/static_control.h"

class CPercentStatic : public winui::StaticControlImpl<CPercentStatic> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVPercentStatic";

  CPercentStatic() = default;
  ~CPercentStatic() override;

  // The creation parameter is handed on to the window creation; nothing reads
  // it. Rectangle in the parent's client coordinates, at the parent's DPI.
  HWND Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style, DWORD exStyle,
              int controlId, void* createParam, winui::Dpi dpi = winui::Dpi());
  // The parent's DPI changed: the number takes its new rectangle and font size.
  void Rescale(const RECT& rect, winui::Dpi dpi);

  // Shows the value as a decimal number right away (callers pass 0 to 100). The
  // number already shown is not drawn again: the progress page sets it on every
  // 30 ms tick, and a redraw is a round trip to the display each time.
  void SetPercent(int value);
  const wchar_t* text() const { return text_.c_str(); }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  void OnCreate();

  int width_ = 0;
  int height_ = 0;
  RECT place_ = {};  // in the parent's client coordinates
  ControlSurface surface_;
  winui::Image* background_ = nullptr;  // the page background, shared
  PercentText text_;
  int shown_ = -1;  // the value on the screen, -1 before the first
  winui::Dpi dpi_;
};

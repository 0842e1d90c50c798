// The large white percentage number of the progress page. Its surface keeps
// the number font selected; SetPercent wipes the old number with the page
// background under the control and draws the new one at once.
#pragma once
#include <windows.h>

#include "controls/control_surface.h"
#include "controls/percent_text.h"
#include "controls/scaled_control.h"
#include "winui/dpi.h"
#include "winui/image.h"

class CPercentStatic : public ScaledControlImpl<CPercentStatic> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVPercentStatic";

  CPercentStatic() = default;
  ~CPercentStatic() override;

  // The creation parameter is handed on to the window creation; nothing reads
  // it. rect96 in the parent's client coordinates at 96 DPI, created at the
  // parent's dpi.
  HWND Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name, DWORD style,
              DWORD exStyle, int controlId, void* createParam);

  // Shows the value as a decimal number right away (callers pass 0 to 100). The
  // number already shown is not drawn again: the progress page sets it on every
  // 30 ms tick, and a redraw is a round trip to the display each time.
  void SetPercent(int value);
  const wchar_t* text() const { return text_.c_str(); }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  // The surface at the control's size with the number font of the scale; the
  // number shown is drawn again on it.
  void DrawForScale() override;
  void MakeSurface();

  ControlSurface surface_;
  winui::Image* background_ = nullptr;  // the page background, shared
  PercentText text_;
  int shown_ = -1;  // the value on the screen, -1 before the first
};

// A check box: a 13 x 13 mark from image 208 and a label, both painted in
// advance onto one surface per state and copied to the screen through the
// white colour key. Created ticked; every release on it flips the state and
// then posts the click notification. No focus, no keyboard, no hover look.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/control_surface.h"
#include "controls/scaled_control.h"
#include "winui/dpi.h"

class CCheckButton : public ScaledControlImpl<CCheckButton> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVCheckButton";

  // The label is also handed on as the creation parameter; nothing reads it there.
  // rect96 in the parent's client coordinates at 96 DPI, created at the parent's dpi.
  HWND Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name, DWORD style,
              DWORD exStyle, int controlId, const wchar_t* text, COLORREF textColour);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

  // 1 ticked, 0 clear: the owning page reads the user's choice from here.
  int checkState = 1;

 private:
  // Both states' pictures, on the page background under the box.
  void DrawForScale() override;
  // The picture of the current state: [1] ticked, [0] clear.
  const ControlSurface& ShownSurface() const { return surfaces_[checkState % 2 != 0 ? 1 : 0]; }

  COLORREF textColour_ = 0;
  FixedWStr<64> label_;  // what a screen reader hears as the box's name
  ControlSurface surfaces_[2];
  int controlId_ = 0;
};

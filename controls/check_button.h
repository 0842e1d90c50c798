// A check box: a 13 x 13 mark from image 208 and a label, both painted in
// advance onto one surface per state and copied to the screen through the
// white colour key. Created ticked; every release on it flips the state and
// then posts the click notification. No focus, no keyboard, no hover look.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/control_surface.h"
#include "winui/dpi.h"
#include "winui/static_control.h"

class CCheckButton : public winui::StaticControlImpl<CCheckButton> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVCheckButton";

  // The label is also handed on as the creation parameter; nothing reads it there.
  // Rectangle in the parent's client coordinates, at the parent's DPI.
  HWND Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style, DWORD exStyle,
              int controlId, const wchar_t* text, COLORREF textColour,
              winui::Dpi dpi = winui::Dpi());
  // The parent's DPI changed: the box takes its new rectangle and redraws its states.
  void Rescale(const RECT& rect, winui::Dpi dpi);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

  // 1 ticked, 0 clear: the owning page reads the user's choice from here.
  int checkState = 1;

 private:
  void BuildSurfaces(int left, int top);
  // The picture of the current state: [1] ticked, [0] clear.
  const ControlSurface& ShownSurface() const { return surfaces_[checkState % 2 != 0 ? 1 : 0]; }

  COLORREF textColour_ = 0;
  FixedWStr<64> label_;  // what a screen reader hears as the box's name
  ControlSurface surfaces_[2];
  int controlId_ = 0;
  int width_ = 0;
  int height_ = 0;
  winui::Dpi dpi_;
};

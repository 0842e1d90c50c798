// A picture button drawn from a two-frame strip: the normal frame at x 0, the
// hover frame at x = button width. Normal when idle and while held down; hover
// when the cursor rests on it and after a release on it, which also posts the
// click notification.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/control_surface.h"
#include "controls/scaled_control.h"
#include "winui/dpi.h"
#include "winui/image.h"

class CPngButton : public ScaledControlImpl<CPngButton> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVPngButton";

  // rect96 in the parent's client coordinates at 96 DPI, created at the
  // parent's dpi. noBackground 0 paints the page background section under the
  // picture; non-zero only the base fill.
  HWND Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name, DWORD style,
              DWORD exStyle, int controlId, int pictureId, int noBackground);

  int frame() const { return frame_; }

  // Read to a screen reader after the button's name (the welcome window's
  // change-path button carries the path shown beside it); a change is announced.
  void SetAccessibleDescription(const wchar_t* text);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  void DrawForScale() override;
  void Paint();
  void ShowFrame(int frame);
  // The fill and background section under the picture, kept while the button
  // stays at the same place on its parent (the background depends on it).
  bool PrepareBase();

  TRACKMOUSEEVENT track_ = {};
  // Once the hover has been reported only the leave report is still wanted: the
  // request is then renewed with a longer hover time, since a system may check the
  // cursor at the request's hover time for as long as the cursor rests there
  // (Wine does, every 10 ms for the 1 ms request).
  TRACKMOUSEEVENT resting_ = {};
  bool quickRequest_ = false;  // the 1 ms request is the one in force
  int noBackground_ = 0;
  int pictureId_ = 0;
  int controlId_ = 0;
  int frame_ = 0;

  ControlSurface base_;
  POINT baseOrigin_ = {};
  bool baseReady_ = false;
  winui::Image* picture_ = nullptr;  // premultiplied, taken on the first paint
  FixedWStr<260> description_;
};

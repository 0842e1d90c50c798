/*
 * Draws both looks of the box in advance, so a paint or a click only picks one of two finished
 * surfaces by the parity of checkState and copies it. A release flips the state first, then shows
 * it, tells screen readers and last posts to the parent, which therefore finds the new state when
 * the notification arrives. Drawing for another scale leaves the state as it is.
 */
#include "controls/check_button.h"

#include "controls/accessible.h"
#include "controls/click_notification.h"
#include "controls/picture_sections.h"
#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_pictures.h"

namespace {
constexpr WORD kCheckMarks = skin_image::kCheckMarks;  // empty box at x 0, ticked box at x 13
constexpr int kMarkSize = 13;
}  // namespace

HWND CCheckButton::Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name,
                          DWORD style, DWORD exStyle, int controlId, const wchar_t* text,
                          COLORREF textColour) {
  textColour_ = textColour;
  controlId_ = controlId;
  checkState = 1;
  // A null text gives an empty label, and so does one that assign refuses, so the drawn label and
  // the name a reader hears stay the same string.
  if (!label_.assign(text ? text : L"")) label_.clear();
  HWND window = CreateControl(parent, rect96, dpi, name, style, exStyle,
                              static_cast<UINT>(controlId), const_cast<wchar_t*>(text));
  if (window) DrawForScale();
  return window;
}

void CCheckButton::DrawForScale() {
  const winui::Dpi dpi = this->dpi();
  const RECT place = Place();
  const int width = this->width(), height = this->height();
  for (ControlSurface& surface : surfaces_) {
    if (surface.Create(hwnd_, width, height))
      DrawBackgroundSection(surface.dc(), width, height, place.left, place.top, dpi.value());
  }
  winui::Image& marks = SkinPicture(kCheckMarks, PictureForm::kAsDecoded, dpi.value());
  // The scaled side of a mark is also the step between the two marks in the picture: at 192 DPI it
  // is 26, so the ticked box is cut from x 26. This holds only while the picture is supplied at
  // the same scale.
  const int mark = dpi(kMarkSize);
  if (!marks.IsNull()) {
    for (int state = 0; state < 2; ++state) {
      if (surfaces_[state].dc())
        marks.AlphaBlend(surfaces_[state].dc(), 0, dpi(1), mark, mark, mark * state, 0, mark,
                         mark, 255, AC_SRC_OVER);
    }
  }
  for (ControlSurface& surface : surfaces_)
    DrawSkinText(surface.dc(), dpi(17), dpi(2), label_.c_str(), textColour_, kFaceSong, dpi(-12));
}

bool CCheckButton::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  if (IsAccessibilityMessage(message))
    return AnswerAccessibility(hwnd_, message, wParam, lParam, result, [this](AccessibleFacts& f) {
      f.kind = ControlKind::kCheckBox;
      if (!f.name.assign(label_)) f.name.clear();
      f.checked = checkState % 2 != 0;
    });
  result = 0;
  switch (message) {
    case WM_MOUSEMOVE:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
      return true;
    case WM_LBUTTONUP:
      // For values from 0 up the result is 0 or 1 again, whatever a page has stored in the public
      // field: 1 and 3 become 0, 0 and 2 become 1.
      checkState = 1 - (checkState % 2);
      ShownSurface().ShowNow(hwnd_, ControlSurface::Copy::kKeyed);
      AnnounceStateChange(hwnd_);
      PostClickNotification(hwnd_, controlId_);
      return true;
    case WM_PAINT:
      ShownSurface().Paint(hwnd_, ControlSurface::Copy::kKeyed);
      return true;
    default:
      return false;
  }
}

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

HWND CCheckButton::Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style,
                          DWORD exStyle, int controlId, const wchar_t* text, COLORREF textColour,
                          winui::Dpi dpi) {
  dpi_ = dpi;
  textColour_ = textColour;
  controlId_ = controlId;
  checkState = 1;
  if (!label_.assign(text ? text : L"")) label_.clear();
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  HWND window = CreateControl(parent, rect, name, style, exStyle, static_cast<UINT>(controlId),
                              const_cast<wchar_t*>(text));
  if (window) BuildSurfaces(rect.left, rect.top);
  return window;
}

void CCheckButton::Rescale(const RECT& rect, winui::Dpi dpi) {
  dpi_ = dpi;
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  winui::PlaceWithoutRedraw(hwnd_, rect);
  BuildSurfaces(rect.left, rect.top);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void CCheckButton::BuildSurfaces(int left, int top) {
  for (ControlSurface& surface : surfaces_) {
    if (surface.Create(hwnd_, width_, height_))
      DrawBackgroundSection(surface.dc(), width_, height_, left, top, dpi_.value());
  }
  winui::Image& marks = SkinPicture(kCheckMarks, PictureForm::kAsDecoded, dpi_.value());
  const int mark = dpi_(kMarkSize);
  if (!marks.IsNull()) {
    for (int state = 0; state < 2; ++state) {
      if (surfaces_[state].dc())
        marks.AlphaBlend(surfaces_[state].dc(), 0, dpi_(1), mark, mark, mark * state, 0, mark,
                         mark, 255, AC_SRC_OVER);
    }
  }
  for (ControlSurface& surface : surfaces_)
    DrawSkinText(surface.dc(), dpi_(17), dpi_(2), label_.c_str(), textColour_, kFaceSong,
                 dpi_(-12));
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

/*
 * A link drawn ahead of time into a surface that painting then shows. Create makes the window and
 * draws the surface; Rescale has it drawn again for a new DPI. Releasing the left button over it
 * posts the click notification with the id kept by Create.
 */
#include "controls/text_button.h"

#include "controls/accessible.h"
#include "controls/click_notification.h"
#include "controls/picture_sections.h"
#include "controls/png_resource.h"
#include "controls/skin.h"

namespace {
// Both drawn and given as the accessible name, so the two agree.
constexpr wchar_t kLinkText[] = L"许可协议";
}

HWND CTextButton::Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name,
                         DWORD style, DWORD exStyle, int controlId, void* createParam) {
  controlId_ = controlId;
  HWND window = CreateControl(parent, rect96, dpi, name, style, exStyle,
                              static_cast<UINT>(controlId), createParam);
  // Creating the window draws nothing by itself, so the first drawing is asked for here.
  if (window) DrawForScale();
  return window;
}

void CTextButton::DrawForScale() {
  const int width = this->width(), height = this->height();
  if (!surface_.Create(hwnd_, width, height)) return;
  HDC dc = surface_.dc();
  const RECT place = Place();
  // The background is opaque and must come before the text. Its section starts at Place(), which
  // moves with the DPI.
  DrawBackgroundSection(dc, width, height, place.left, place.top, dpi().value());
  DrawSkinText(dc, 0, 0, kLinkText, kSkinAccent, kFaceYaHei, dpi()(-12), true);
}

bool CTextButton::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  if (IsAccessibilityMessage(message))
    return AnswerAccessibility(hwnd_, message, wParam, lParam, result, [](AccessibleFacts& f) {
      f.kind = ControlKind::kLink;
      if (!f.name.assign(kLinkText)) f.name.clear();
    });
  result = 0;
  switch (message) {
    case WM_MOUSEMOVE:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
      return true;
    case WM_LBUTTONUP:
      surface_.ShowNow(hwnd_);
      PostClickNotification(hwnd_, controlId_);
      return true;
    case WM_PAINT:
      surface_.Paint(hwnd_);
      return true;
    default:
      return false;
  }
}

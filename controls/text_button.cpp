#include "controls/text_button.h"

#include "controls/accessible.h"
#include "controls/click_notification.h"
#include "controls/picture_sections.h"
#include "controls/png_resource.h"
#include "controls/skin.h"

namespace {
constexpr wchar_t kLinkText[] = L"许可协议";
}

HWND CTextButton::Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style,
                         DWORD exStyle, int controlId, void* createParam, winui::Dpi dpi) {
  dpi_ = dpi;
  controlId_ = controlId;
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  HWND window = CreateControl(parent, rect, name, style, exStyle, static_cast<UINT>(controlId),
                              createParam);
  if (window) BuildSurface(rect.left, rect.top);
  return window;
}

void CTextButton::Rescale(const RECT& rect, winui::Dpi dpi) {
  dpi_ = dpi;
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  winui::PlaceWithoutRedraw(hwnd_, rect);
  BuildSurface(rect.left, rect.top);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void CTextButton::BuildSurface(int left, int top) {
  if (!surface_.Create(hwnd_, width_, height_)) return;
  HDC dc = surface_.dc();
  DrawBackgroundSection(dc, width_, height_, left, top, dpi_.value());
  DrawSkinText(dc, 0, 0, kLinkText, kSkinAccent, kFaceYaHei, dpi_(-12), true);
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

/*
 * Keeps the number on a surface and draws it only when the value changes: the old digits are
 * wiped, the new ones written, copied to the window at once and announced. WM_CREATE prepares the
 * surface, a change of scale rebuilds it and draws the remembered value again, and WM_PAINT merely
 * copies what is there. shown_ ties these paths together.
 */
#include "controls/percent_static.h"

#include "controls/accessible.h"
#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_pictures.h"

CPercentStatic::~CPercentStatic() = default;

HWND CPercentStatic::Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name,
                            DWORD style, DWORD exStyle, int controlId, void* createParam) {
  return CreateControl(parent, rect96, dpi, name, style, exStyle, static_cast<UINT>(controlId),
                       createParam);
}

void CPercentStatic::MakeSurface() {
  if (!surface_.Create(hwnd_, width(), height())) return;
  background_ = &SkinPicture(kPageBackgroundImage, PictureForm::kAsDecoded, dpi().value());
  // The number font stays selected for the control's life and goes with the surface.
  surface_.SelectFont(CreateSkinFont(kFaceYaHei, dpi()(-30)));
  HDC dc = surface_.dc();
  // Background mode and text colour live in the device context, so they are set again for every
  // new surface.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
}

void CPercentStatic::DrawForScale() {
  MakeSurface();
  // The number is drawn again at the new size.
  const int value = shown_;
  // Without this reset SetPercent would see the same value, return at once and leave the new
  // surface without a number.
  shown_ = -1;
  if (value >= 0) SetPercent(value);
}

void CPercentStatic::SetPercent(int value) {
  if (value == shown_) return;
  if (!FormatPercent(value, text_)) return;
  HDC dc = surface_.dc();
  if (!dc) return;
  // Stored only after the text fits and a surface exists, so a value that could not be drawn is
  // not taken for shown and can be set again.
  shown_ = value;
  if (background_ && !background_->IsNull()) {
    const RECT place = Place();
    background_->BitBlt(dc, 0, 0, width(), height(), place.left, place.top, SRCCOPY);
  }
  // The offset is computed for 96 DPI and then scaled: 42 starts at 20, which is 40 at 192 DPI,
  // while 100 starts at 0 at any scale.
  TextOutW(dc, dpi()(PercentTextX(value)), 0, text_.c_str(), static_cast<int>(text_.length()));
  surface_.ShowNow(hwnd_);
  AnnounceValueChange(hwnd_);
}

bool CPercentStatic::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  if (IsAccessibilityMessage(message))
    return AnswerAccessibility(hwnd_, message, wParam, lParam, result, [this](AccessibleFacts& f) {
      f.kind = ControlKind::kPercent;
      if (!f.name.assign(L"安装进度")) f.name.clear();
      // The value is the number on the screen with the page's percent sign.
      if (shown_ < 0 || !f.value.assign(text_) || !f.value.append(L'%')) f.value.clear();
    });
  result = 0;
  switch (message) {
    case WM_CREATE:
      MakeSurface();
      return true;
    case WM_PAINT:
      surface_.Paint(hwnd_);
      return true;
    default:
      return false;
  }
}

#include "controls/png_button.h"

#include "controls/accessible.h"
#include "controls/click_notification.h"
#include "controls/picture_sections.h"
#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_pictures.h"

namespace {
// The hover time of the request renewed once the hover look is on: how late, at
// most, a system that checks the cursor at the hover time notices the leave.
constexpr DWORD kRestingHoverMs = 100;
}  // namespace

HWND CPngButton::Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name,
                        DWORD style, DWORD exStyle, int controlId, int pictureId,
                        int noBackground) {
  noBackground_ = noBackground;
  pictureId_ = pictureId;
  controlId_ = controlId;
  frame_ = 0;
  HWND window = CreateControl(parent, rect96, dpi, name, style, exStyle,
                              static_cast<UINT>(controlId), nullptr);
  track_.cbSize = sizeof(track_);
  track_.dwFlags = TME_HOVER | TME_LEAVE;
  track_.hwndTrack = window;
  // 1 ms: the hover look follows as soon as the cursor rests at all.
  track_.dwHoverTime = 1;
  resting_ = track_;
  resting_.dwHoverTime = kRestingHoverMs;
  return window;
}

void CPngButton::DrawForScale() {
  // Both are made again on the next paint, at the new size.
  baseReady_ = false;
  picture_ = nullptr;
}

bool CPngButton::PrepareBase() {
  RECT own, parent;
  if (!GetWindowRect(hwnd_, &own) || !GetWindowRect(GetParent(hwnd_), &parent)) return false;
  POINT origin = {own.left - parent.left, own.top - parent.top};
  if (baseReady_ && origin.x == baseOrigin_.x && origin.y == baseOrigin_.y) return true;
  baseReady_ = false;
  const int width = this->width(), height = this->height();
  if (!base_.Create(hwnd_, width, height)) return false;
  FillSolidRect(base_.dc(), 0, 0, width, height, kSkinBase);
  if (!noBackground_)
    DrawBackgroundSection(base_.dc(), width, height, origin.x, origin.y, dpi().value());
  baseOrigin_ = origin;
  baseReady_ = true;
  return true;
}

void CPngButton::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  if (!dc) return;
  const int width = this->width(), height = this->height();
  if (PrepareBase()) {
    base_.CopyTo(dc);
  } else {
    FillSolidRect(dc, 0, 0, width, height, kSkinBase);
  }
  if (!picture_)
    picture_ = &SkinPicture(static_cast<WORD>(pictureId_), PictureForm::kPremultiplied,
                            dpi().value());
  // A strip without a hover frame draws nothing while hovered: the source
  // rectangle lies outside the picture.
  if (!picture_->IsNull())
    picture_->AlphaBlend(dc, 0, 0, width, height, width * frame_, 0, width, height, 255,
                         AC_SRC_OVER);
  EndPaint(hwnd_, &paint);
}

void CPngButton::ShowFrame(int frame) {
  frame_ = frame;
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CPngButton::SetAccessibleDescription(const wchar_t* text) {
  // A text longer than the buffer is cut: a reader still hears where it starts.
  if (!description_.assign(text) && !description_.assign(text, decltype(description_)::kCapacity - 1))
    description_.clear();
  if (hwnd_) AnnounceDescriptionChange(hwnd_);
}

bool CPngButton::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  if (IsAccessibilityMessage(message))
    return AnswerAccessibility(hwnd_, message, wParam, lParam, result, [this](AccessibleFacts& f) {
      f.kind = ControlKind::kPictureButton;
      if (!f.name.assign(PictureWords(pictureId_))) f.name.clear();
      if (!f.description.assign(description_)) f.description.clear();
    });
  result = 0;
  switch (message) {
    case WM_MOUSEMOVE:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
      // Hover and leave reports are one-shot, so the request is renewed on every move.
      TrackMouseEvent(&track_);
      quickRequest_ = true;
      return true;
    case WM_MOUSEHOVER:
      if (frame_ == 0) ShowFrame(1);
      // The leave report stays requested; a second hover report finds frame 1.
      if (quickRequest_) {
        quickRequest_ = false;
        TrackMouseEvent(&resting_);
      }
      return true;
    case WM_MOUSELEAVE:
      ShowFrame(0);
      return true;
    case WM_LBUTTONDOWN:
      ShowFrame(0);
      return true;
    case WM_LBUTTONUP:
      ShowFrame(1);
      PostClickNotification(hwnd_, controlId_);
      return true;
    case WM_PAINT:
      Paint();
      return true;
    default:
      return false;
  }
}

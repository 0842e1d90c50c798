#include "wizard/skinned_dialog.h"

#include "controls/accessible.h"
#include "controls/window_effects.h"
#include "startup/run.h"
#include "wizard/wizard_logic.h"

SkinnedDialog::SkinnedDialog(WORD templateId, Drag drag, UINT showFadeMs, const FadeTimer* fades,
                             size_t fadeCount)
    : DialogImpl(templateId),
      drag_(drag),
      showFadeMs_(showFadeMs),
      fades_(fades),
      fadeCount_(fades ? fadeCount : 0) {}

void SkinnedDialog::EraseBackground(HDC dc) {
  if (!backgroundBuilt_) {
    backgroundBuilt_ = true;
    RECT client = {};
    GetClientRect(hwnd_, &client);
    if (background_.Create(hwnd_, client.right - client.left, client.bottom - client.top))
      ComposeBackground(background_);
  }
  background_.CopyTo(dc);
}

void SkinnedDialog::TakeDpi(WPARAM wParam, const RECT* suggested) {
  const winui::Dpi dpi(HIWORD(wParam));
  // The new rectangle and the new layout are in place before anything is
  // painted: one redraw at the end, no frame at the old size or scale.
  if (suggested) winui::PlaceWithoutRedraw(hwnd_, *suggested);
  if (dpi == dpi_) return;
  dpi_ = dpi;
  PlaceControls(controls(), dpi_);
  OnDpiChanged();
  backgroundBuilt_ = false;
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void SkinnedDialog::CreateControls() { ::CreateControls(controls(), hwnd_, dpi_); }

void SkinnedDialog::OnClick(int) {}
void SkinnedDialog::OnFadeEnd(UINT_PTR) {}
void SkinnedDialog::OnTimer(UINT_PTR) {}

void SkinnedDialog::StartFade(UINT_PTR timerId, UINT intervalMs) {
  const FadeTimer* fade = FindFade(timerId);
  if (fade && (fade->curve == FadeCurve::kPageOut || fade->curve == FadeCurve::kFinishOut))
    leaving_ = true;
  ::StartFade(hwnd_, fadeStep, timerId, intervalMs);
}

void SkinnedDialog::CancelFade(UINT_PTR timerId) {
  KillTimer(hwnd_, timerId);
  leaving_ = false;
}

const FadeTimer* SkinnedDialog::FindFade(UINT_PTR timerId) const {
  for (size_t i = 0; i < fadeCount_; ++i)
    if (fades_[i].id == timerId) return &fades_[i];
  return nullptr;
}

void SkinnedDialog::OnFadeTick(const FadeTimer& fade) {
  FadeEnd end = FadeEnd::kNone;
  switch (fade.finish) {
    case FadeFinish::kStopTimer:
    case FadeFinish::kEndProcess:
      end = FadeEnd::kStopTimer;
      break;
    case FadeFinish::kHide:
      end = FadeEnd::kHide;
      break;
    case FadeFinish::kEndDialog:
      end = FadeEnd::kEndDialog;
      break;
    case FadeFinish::kOwn:
      end = FadeEnd::kNone;
      break;
  }
  if (!FadeTimerTick(hwnd_, fadeStep, fade.id, fade.curve, end)) return;
  if (fade.finish == FadeFinish::kEndProcess)
    EndWizard(RunOutcome::kQuitConfirmed);
  OnFadeEnd(fade.id);
}

int SkinnedDialog::ControlAt(LPARAM clientPosition) const {
  POINT at = {static_cast<short>(LOWORD(clientPosition)),
              static_cast<short>(HIWORD(clientPosition))};
  HWND child = ChildWindowFromPointEx(hwnd_, at, CWP_SKIPINVISIBLE);
  return child && child != hwnd_ ? GetDlgCtrlID(child) : 0;
}

bool SkinnedDialog::ReleaseOnWindowItself(LPARAM lParam) const {
  // A release on the window's own surface carries the position of its input
  // event in lParam, and the message's position is that same point; a control's
  // notification carries its id, and its message position is wherever the
  // cursor was when the control posted it, which is on the control.
  DWORD position = GetMessagePos();
  POINT at = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  if (!ScreenToClient(hwnd_, &at)) return false;
  return at.x == static_cast<short>(LOWORD(lParam)) && at.y == static_cast<short>(HIWORD(lParam));
}

bool SkinnedDialog::TakesInput() const {
  return !busy_ && !leaving_ && IsWindowEnabled(hwnd_);
}

void SkinnedDialog::OnButtonDown(LPARAM position) {
  pressedControl_ = 0;  // a press on the window itself
  if (drag_ == Drag::kBySurface) StartWindowDrag(hwnd_, position);
}

void SkinnedDialog::OnButtonUp(WPARAM wParam, LPARAM lParam) {
  ReleaseFacts facts;
  facts.notification = wParam == 0;
  facts.value = lParam;
  facts.onWindowItself = ReleaseOnWindowItself(lParam);
  facts.pressedControl = pressedControl_;
  facts.takesClicks = TakesInput();
  int clicked = ClickedControl(facts);
  if (!clicked) return;
  pressedControl_ = 0;  // one press, one action
  busy_ = true;
  OnClick(clicked);
  busy_ = false;
}

bool SkinnedDialog::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
  if (message == kTakesNoInputQuery) {
    // A screen reader hears the controls as unavailable while a click would do nothing.
    result = TakesInput() ? 0 : 1;
    return true;
  }
  switch (message) {
    case WM_INITDIALOG:
      dpi_ = winui::Dpi(winui::DpiOfWindow(hwnd_));
      winui::KeepOwnDialogLayout(hwnd_);
      OnInitDialog();
      result = TRUE;
      return true;
    case WM_DPICHANGED:
      TakeDpi(wParam, reinterpret_cast<const RECT*>(lParam));
      result = 0;
      return true;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_SHOWWINDOW:
      if (wParam != 0) leaving_ = false;
      if (showFadeMs_ == 0) return false;
      StartFade(kFadeInTimer, showFadeMs_);
      result = 0;
      return true;
    case WM_TIMER:
      if (const FadeTimer* fade = FindFade(wParam))
        OnFadeTick(*fade);
      else
        OnTimer(wParam);
      result = 0;
      return true;
    case WM_PARENTNOTIFY:
      // Sent before a child control gets a press: remember which one got it.
      if (LOWORD(wParam) == WM_LBUTTONDOWN) pressedControl_ = ControlAt(lParam);
      return false;
    case WM_LBUTTONDOWN:
      OnButtonDown(lParam);
      return false;
    case WM_LBUTTONUP:
      OnButtonUp(wParam, lParam);
      result = 0;
      return true;
  }
  return false;
}

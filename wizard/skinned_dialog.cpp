#include "wizard/skinned_dialog.h"

#include "controls/window_effects.h"

SkinnedDialog::SkinnedDialog(WORD templateId, Drag drag, UINT showFadeMs, const FadeTimer* fades,
                             size_t fadeCount)
    : DialogImpl(templateId),
      drag_(drag),
      showFadeMs_(showFadeMs),
      fades_(fades),
      fadeCount_(fades ? fadeCount : 0) {}

void SkinnedDialog::EndProcess(ExitCode code) { ExitProcess(static_cast<UINT>(code)); }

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

void SkinnedDialog::OnClick(int) {}
void SkinnedDialog::OnFadeEnd(UINT_PTR) {}
void SkinnedDialog::OnTimer(UINT_PTR) {}

void SkinnedDialog::StartFade(UINT_PTR timerId, UINT intervalMs) {
  ::StartFade(hwnd_, fadeStep, timerId, intervalMs);
}

void SkinnedDialog::CancelFade(UINT_PTR timerId) { KillTimer(hwnd_, timerId); }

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
  if (fade.finish == FadeFinish::kEndProcess) EndProcess(ExitCode::kFinished);
  OnFadeEnd(fade.id);
}

bool SkinnedDialog::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      result = TRUE;
      return true;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_SHOWWINDOW:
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
    case WM_LBUTTONDOWN:
      if (drag_ == Drag::kBySurface) StartWindowDrag(hwnd_, lParam);
      return false;
    case WM_LBUTTONUP:
      if (wParam == 0) OnClick(static_cast<int>(lParam));
      result = 0;
      return true;
  }
  return false;
}

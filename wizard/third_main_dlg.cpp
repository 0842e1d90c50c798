#include "wizard/third_main_dlg.h"

#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/window_effects.h"
#include "engine/install_state.h"
#include "engine/worker.h"
#include "wizard/finish_dlg.h"
#include "wizard/page_common.h"

namespace {
constexpr WORD kTemplate = 131;
constexpr UINT_PTR kAnimationTimer = 2010;
constexpr int kBarTop = 341;
}  // namespace

ThirdMainDlg::ThirdMainDlg() : DialogImpl(kTemplate) {}

ThirdMainDlg::~ThirdMainDlg() {
  BarPicture* pictures[] = {&runner_[0], &runner_[1], &runner_[2], &track_};
  for (BarPicture* p : pictures) {
    if (p->dc) {
      SelectObject(p->dc, p->old);
      DeleteDC(p->dc);
    }
    if (p->bitmap) DeleteObject(p->bitmap);
  }
  // The window's device context is kept for all bar drawing; it goes with the
  // window (the page never ends before the process does).
}

void ThirdMainDlg::BuildBarPicture(BarPicture& picture, WORD id, int width) {
  HDC screen = GetDC(nullptr);
  picture.dc = CreateCompatibleDC(screen);
  picture.bitmap = CreateCompatibleBitmap(screen, width, 13);
  ReleaseDC(nullptr, screen);
  if (!picture.dc || !picture.bitmap) return;
  picture.old = SelectObject(picture.dc, picture.bitmap);
  FillSolidRect(picture.dc, 0, 0, width, 13, kSkinBase);
  winui::Image image;
  LoadPngResource(&image, id, kPngType);
  if (image.IsNull()) return;
  RECT dest = {0, 0, width, 13};
  RECT source = {0, 0, image.GetWidth(), image.GetHeight()};
  image.Draw(picture.dc, dest, source);
}

void ThirdMainDlg::OnInitDialog() {
  MoveWindow(hwnd_, 0, 0, 550, 400, TRUE);
  MakeLayered(hwnd_);
  CenterWindow();
  SetWindowIcons(hwnd_);
  BuildBarPicture(runner_[0], 221, 20);
  BuildBarPicture(runner_[1], 222, 20);
  BuildBarPicture(runner_[2], 223, 20);
  BuildBarPicture(track_, 219, 1);
  windowDc_ = GetDC(hwnd_);

  logo_.Create(hwnd_, RECT{13, 13, 233, 48}, L"LOGO", kPictureVisible, 0, 1000, 202);
  promotion_.Create(hwnd_, RECT{0, 40, 550, 270}, L"LOGO", kPictureVisible, 0, 1000, 226);
  endCap_.Create(hwnd_, RECT{519, 341, 524, 354}, L"progress", kPictureHidden, 0, 1000, 220);
  percent_.Create(hwnd_, RECT{25, 270, 82, 310}, L"percentStatic", kPictureVisible, 0, 0,
                  nullptr);
  percent_.SetPercent(0);
  StartInstallWorker(1);
  animation_.animX = 0;
}

void ThirdMainDlg::DrawBar() {
  if (!windowDc_) return;
  const int runnerX = animation_.runnerX;
  int oldMode = SetStretchBltMode(windowDc_, COLORONCOLOR);
  if (runnerX <= 500) {
    if (track_.dc && runnerX > 31)
      StretchBlt(windowDc_, 31, kBarTop, runnerX - 31, 13, track_.dc, 0, 0, 1, 13, SRCCOPY);
    const BarPicture& runner = runner_[animation_.runnerFrame];
    if (runner.dc) BitBlt(windowDc_, runnerX, kBarTop, 20, 13, runner.dc, 0, 0, SRCCOPY);
  } else if (track_.dc) {
    StretchBlt(windowDc_, 31, kBarTop, 490, 13, track_.dc, 0, 0, 1, 13, SRCCOPY);
  }
  if (oldMode) SetStretchBltMode(windowDc_, oldMode);
}

void ThirdMainDlg::AnimationTick() {
  ProgressAnimation::Tick tick = animation_.Step(IsInstallDone());
  if (tick.finish) {
    ShowWindow(endCap_, SW_SHOW);
    DrawBar();
    percent_.SetPercent(100);
    KillTimer(hwnd_, kAnimationTimer);
    StartFade(hwnd_, fadeStep, kFadeOutHideTimer, 1);
    DrawBar();
    return;
  }
  if (tick.setPercent) percent_.SetPercent(tick.percent);
  DrawBar();
}

void ThirdMainDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kFadeInTimer:
      if (FadeTimerTick(hwnd_, fadeStep, id, FadeCurve::kPageIn, FadeEnd::kStopTimer))
        SetTimer(hwnd_, kAnimationTimer, 30, nullptr);
      break;
    case kAnimationTimer:
      AnimationTick();
      break;
    case kFadeOutHideTimer:
      if (FadeTimerTick(hwnd_, fadeStep, id, FadeCurve::kPageOut, FadeEnd::kStopTimer)) {
        // The page stays underneath, fully transparent, until the process ends.
        CFinishDlg finish;
        finish.DoModal(GetActiveWindow());
      }
      break;
  }
}

bool ThirdMainDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      result = TRUE;
      return true;
    case WM_SHOWWINDOW:
      StartFade(hwnd_, fadeStep, kFadeInTimer, 1);
      return true;
    case WM_TIMER:
      OnTimer(wParam);
      return true;
    case WM_PAINT:
      BeginPaint(hwnd_, &paint_);
      DrawBar();
      EndPaint(hwnd_, &paint_);
      return true;
    case WM_ERASEBKGND:
      PaintBackground(hwnd_, reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_LBUTTONDOWN:
      StartWindowDrag(hwnd_, lParam);
      return false;
  }
  return false;
}

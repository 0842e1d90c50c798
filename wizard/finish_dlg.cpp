#include "wizard/finish_dlg.h"

#include "controls/window_effects.h"
#include "engine/process.h"
#include "manifest/manifest.h"
#include "wizard/page_common.h"

namespace {
constexpr WORD kTemplate = 224;
constexpr UINT kFadeInMs = 20;
constexpr UINT kFadeOutMs = 66;
}  // namespace

CFinishDlg::CFinishDlg() : DialogImpl(kTemplate) {}

bool CFinishDlg::PreTranslateMessage(MSG* message) {
  return IsDialogMessageW(hwnd_, message) != FALSE;
}

void CFinishDlg::OnInitDialog() {
  MoveWindow(hwnd_, 0, 0, 306, 93, TRUE);
  MakeLayered(hwnd_);
  CenterWindow();
  SetPolygonRegion(hwnd_, kFinishRegion, 8);
  if (picture_.Create(hwnd_, 306, 93)) picture_.DrawImage(225, 0, 0, false);
  width_ = picture_.width();
  height_ = picture_.height();
  SetWindowIcons(hwnd_);
}

void CFinishDlg::OnTimer(UINT_PTR id) {
  if (id == kFadeInTimer) {
    if (FadeTimerTick(hwnd_, fadeStep, id, FadeCurve::kFinishIn, FadeEnd::kStopTimer))
      StartFade(hwnd_, fadeStep, kFadeOutHideTimer, kFadeOutMs);
  } else if (id == kFadeOutHideTimer) {
    // The window holds at its peak opacity for half a second before it fades.
    if (fadeStep == 0) Sleep(500);
    if (FadeTimerTick(hwnd_, fadeStep, id, FadeCurve::kFinishOut, FadeEnd::kNone)) {
      ShowWindow(hwnd_, SW_HIDE);
      if (kManifest.launchAfterInstall) LaunchInstalledProgram(L"drovan.exe");
      ExitProcess(0);
    }
  }
}

bool CFinishDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM,
                                      LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      result = TRUE;
      return true;
    case WM_ERASEBKGND:
      picture_.CopyTo(reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_SHOWWINDOW:
      StartFade(hwnd_, fadeStep, kFadeInTimer, kFadeInMs);
      result = 1;
      return true;
    case WM_TIMER:
      OnTimer(wParam);
      result = 0;
      return true;
  }
  return false;
}

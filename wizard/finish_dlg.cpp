#include "wizard/finish_dlg.h"

#include "controls/accessible.h"
#include "controls/skin.h"
#include "controls/window_effects.h"
#include "engine/install_state.h"
#include "manifest/manifest.h"
#include "startup/run.h"
#include "wizard/page_common.h"
#include "generated/wizard/wizard_layout.h"

namespace {
constexpr WORD kTemplate = 224;
constexpr UINT kFadeInMs = 20;
constexpr UINT kFadeOutMs = 66;
constexpr FadeTimer kFades[] = {
    {kFadeInTimer, FadeCurve::kFinishIn, FadeFinish::kStopTimer},
    {kFadeOutHideTimer, FadeCurve::kFinishOut, FadeFinish::kOwn},
};
}  // namespace

// run_ is a reference read at the end of the fade out, so the InstallState must outlive the
// dialog.
CFinishDlg::CFinishDlg(const InstallState& run)
    : SkinnedDialog(kTemplate, Drag::kNone, kFadeInMs, kFades), run_(run) {}

bool CFinishDlg::PreTranslateMessage(MSG* message) {
  return IsDialogMessageW(hwnd_, message) != FALSE;
}

void CFinishDlg::OnInitDialog() {
  SizeWindow(hwnd_, 0, 0, layout::size::kFinish, dpi());
  MakeLayered(hwnd_);
  CenterWindow();
  SetPolygonRegion(hwnd_, kFinishRegion, 8, dpi());
  // The words of the picture, for a screen reader to announce (the skin table's).
  SetWindowTextW(hwnd_, PictureWords(skin_image::kFinish));
  SetWindowIcons(hwnd_);
}

void CFinishDlg::OnDpiChanged() { SetPolygonRegion(hwnd_, kFinishRegion, 8, dpi()); }

void CFinishDlg::ComposeBackground(ControlSurface& surface) {
  // The fill comes first, so that pixels the picture leaves open show the skin's base colour.
  surface.Fill(kSkinBase);
  surface.DrawImage(layout::image::kFinish, 0, 0, ControlSurface::Blend::kAsDecoded,
                    dpi().value());
}

void CFinishDlg::OnFadeEnd(UINT_PTR timerId) {
  if (timerId == kFadeInTimer) {
    StartFade(kFadeOutHideTimer, kFadeOutMs);
    return;
  }
  ShowWindow(hwnd_, SW_HIDE);
  EndWizard(run_);
}

bool CFinishDlg::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  // The window holds at its peak opacity for half a second before it fades.
  if (message == WM_TIMER && wParam == kFadeOutHideTimer && fadeStep == 0) Sleep(500);
  // The sleep above holds this thread, so the window handles no messages during the pause; the
  // first step of the fade out is taken here, after it.
  return SkinnedDialog::ProcessWindowMessage(window, message, wParam, lParam, result);
}

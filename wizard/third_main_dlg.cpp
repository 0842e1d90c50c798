// The progress page (ThirdMainDlg): see third_main_dlg.h.
#include "wizard/third_main_dlg.h"

#include "controls/skin.h"
#include "controls/window_effects.h"
#include "engine/install_state.h"
#include "engine/worker.h"
#include "manifest/manifest.h"
#include "startup/run.h"
#include "wizard/finish_dlg.h"
#include "wizard/message_box.h"
#include "wizard/page_backgrounds.h"
#include "wizard/page_common.h"
#include "generated/wizard/wizard_layout.h"

namespace {
constexpr WORD kTemplate = 131;
constexpr UINT_PTR kAnimationTimer = 2010;
const wchar_t kWorkerNotStartedMessage[] = L"无法开始安装\n请关闭其他程序后重新运行安装程序";
// The welcome window's own words for a directory it may not install into.
const wchar_t kTargetRefusedMessage[] = L"安装路径不存在\n请设置安装路径";
// The problem, what to do, and where to read more, on lines of their own: also
// said when the install stopped because its directory changed.
const wchar_t kIncompleteMessage[] = L"安装不完整\n请重新运行安装程序\n详情见 C:\\Windows\\install.log";
constexpr FadeTimer kFades[] = {
    {kFadeInTimer, FadeCurve::kPageIn, FadeFinish::kStopTimer},
    {kFadeOutHideTimer, FadeCurve::kPageOut, FadeFinish::kStopTimer},
};
namespace progress = layout::progress;
constexpr RECT kTrack = progress::kBarTrack.rect;
constexpr SIZE kRunner = layout::size::kRunner;
}  // namespace

ThirdMainDlg::ThirdMainDlg(InstallState& run)
    : SkinnedDialog(kTemplate, Drag::kBySurface, 1, kFades), run_(run) {
  const ControlRow rows[] = {
      PictureRow(logo_, progress::kLogo, kPictureVisible),
      PictureRow(promotion_, progress::kPromotion, kPictureVisible),
      // Shown when the bar is full.
      KeyedPictureRow(endCap_, progress::kEndCap, kPictureHidden),
      PercentRow(percent_, progress::kPercent, kPictureVisible),
  };
  DeclareControls(rows);
}

void ThirdMainDlg::BuildBarPicture(ControlSurface& picture, WORD id, int width) {
  if (!picture.Create(nullptr, width, dpi()(kRunner.cy))) return;
  picture.Fill(kSkinBase);
  picture.DrawImage(id, 0, 0, ControlSurface::Blend::kAsDecoded, dpi().value());
}

void ThirdMainDlg::BuildBarPictures() {
  const WORD runners[] = {layout::image::kRunner0, layout::image::kRunner1,
                          layout::image::kRunner2};
  for (int i = 0; i < 3; ++i) BuildBarPicture(runner_[i], runners[i], dpi()(kRunner.cx));
  BuildBarPicture(track_, progress::kBarTrack.image, 1);
}

void ThirdMainDlg::OnInitDialog() {
  const winui::Dpi dpi = this->dpi();
  SizeWindow(hwnd_, 0, 0, layout::size::kPage, dpi);
  MakeLayered(hwnd_);
  CenterWindow();
  SetWindowIcons(hwnd_);
  BuildBarPictures();
  windowDc_ = GetDC(hwnd_);

  CreateControls();
  percent_.SetPercent(0);
  workerStarted_ = StartInstallWorker(RequestFromState(run_, 1), run_, nullptr);
  animation_.animX = 0;
}

void ThirdMainDlg::OnDpiChanged() { BuildBarPictures(); }

void ThirdMainDlg::ComposeBackground(ControlSurface& surface) {
  CThirdBkgnd::Compose(surface, dpi());
}

void ThirdMainDlg::DrawBar() {
  if (!windowDc_) return;
  // The runner moves in 96-DPI pixels; it is drawn at the page's scale.
  const int runnerX = animation_.runnerX;
  drawnX_ = runnerX;
  drawnFrame_ = animation_.runnerFrame;
  const winui::Dpi dpi = this->dpi();
  const RECT track = dpi.Rect(kTrack);
  const int x = dpi(runnerX);
  int oldMode = SetStretchBltMode(windowDc_, COLORONCOLOR);
  const int height = track.bottom - track.top;
  if (runnerX <= progress::kRunnerLast.rect.left) {
    if (track_.dc() && x > track.left)
      StretchBlt(windowDc_, track.left, track.top, x - track.left, height, track_.dc(), 0, 0, 1,
                 height, SRCCOPY);
    runner_[animation_.runnerFrame].CopyTo(windowDc_, x, track.top);
  } else if (track_.dc()) {
    StretchBlt(windowDc_, track.left, track.top, track.right - track.left, height, track_.dc(),
               0, 0, 1, height, SRCCOPY);
  }
  if (oldMode) SetStretchBltMode(windowDc_, oldMode);
}

void ThirdMainDlg::AnimationTick() {
  // A refusal is told as soon as the worker has it, with the bar where it stands:
  // nothing was installed, so there is nothing to run up to 100 %.
  if (IsInstallDone(run_)) {
    const RunOutcome outcome = RunOutcomeOf(run_.outcome);
    if (outcome == RunOutcome::kTargetRefused || outcome == RunOutcome::kPackageDamaged) {
      KillTimer(hwnd_, kAnimationTimer);
      if (outcome == RunOutcome::kPackageDamaged) EndIfPackageDamaged(hwnd_, true);
      ShowSkinnedMessage(kTargetRefusedMessage, MB_OK, hwnd_);
      EndWizard(outcome);
      return;
    }
  }
  ProgressAnimation::Tick tick = animation_.Step(IsInstallDone(run_));
  if (tick.finish) {
    ShowWindow(endCap_, SW_SHOW);
    DrawBar();
    percent_.SetPercent(100);
    KillTimer(hwnd_, kAnimationTimer);
    // What went wrong is told first (run_outcomes.h's table), then the run ends there,
    // the client started under the table's rule as the finish window would start
    // it; only a complete install goes on to the finish window, whose picture says
    // so.
    const RunOutcome outcome = RunOutcomeOf(run_.outcome);
    const RunEnd end = RunEndFor(outcome, RunMode::kWizard, run_.clientConfirmed);
    // The pages judged the package before the install; the worker's own refusal is
    // said the same way should it come first.
    if (end.message == RunMessage::kPackageDamaged) EndIfPackageDamaged(hwnd_, true);
    if (end.message == RunMessage::kTargetRefused)
      ShowSkinnedMessage(kTargetRefusedMessage, MB_OK, hwnd_);
    else if (end.message == RunMessage::kIncomplete)
      ShowSkinnedMessage(kIncompleteMessage, MB_OK, hwnd_);
    if (!end.finishWindow) EndWizard(run_);
    StartFade(kFadeOutHideTimer);
    DrawBar();
    return;
  }
  if (tick.setPercent) percent_.SetPercent(tick.percent);
  // The runner changes its frame every fourth tick and moves every twelfth.
  if (animation_.runnerX != drawnX_ || animation_.runnerFrame != drawnFrame_) DrawBar();
}

void ThirdMainDlg::OnTimer(UINT_PTR timerId) {
  if (timerId == kAnimationTimer) AnimationTick();
}

void ThirdMainDlg::OnFadeEnd(UINT_PTR timerId) {
  if (timerId == kFadeInTimer) {
    if (!workerStarted_) {
      // Nothing will ever finish: the page says so instead of holding at 94 %,
      // and the run ends as a silent one would.
      ShowSkinnedMessage(kWorkerNotStartedMessage, MB_OK, hwnd_);
      EndWizard(RunOutcome::kWorkerNotStarted);
      return;
    }
    SetTimer(hwnd_, kAnimationTimer, 30, nullptr);
  } else if (timerId == kFadeOutHideTimer) {
    // The page stays underneath, fully transparent, until the process ends.
    CFinishDlg finish(run_);
    finish.DoModal(GetActiveWindow());
  }
}

bool ThirdMainDlg::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  if (message == WM_PAINT) {
    BeginPaint(hwnd_, &paint_);
    DrawBar();
    EndPaint(hwnd_, &paint_);
    result = 0;
    return true;
  }
  return SkinnedDialog::ProcessWindowMessage(window, message, wParam, lParam, result);
}

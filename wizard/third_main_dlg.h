// The progress page: starts the install worker and plays a timed animation of
// a progress bar and a percentage, holding at 94 % until the worker is done.
// It has no buttons and ignores close requests; it can only be dragged.
#pragma once
#include <windows.h>

#include "controls/alpha_image.h"
#include "controls/control_surface.h"
#include "controls/normal_image.h"
#include "controls/percent_static.h"
#include "engine/install_state.h"
#include "wizard/skinned_dialog.h"
#include "wizard/wizard_logic.h"

class ThirdMainDlg : public SkinnedDialog {
 public:
  explicit ThirdMainDlg(InstallState& run);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  void OnInitDialog() override;
  void OnDpiChanged() override;
  // The runner's three frames and the track column at the page's DPI.
  void BuildBarPictures();
  void ComposeBackground(ControlSurface& surface) override;
  void OnFadeEnd(UINT_PTR timerId) override;
  void OnTimer(UINT_PTR timerId) override;
  void AnimationTick();
  void DrawBar();
  void BuildBarPicture(ControlSurface& picture, WORD id, int width);

  CAlphaImage logo_;
  CAlphaImage promotion_;
  CNormalImage endCap_;
  CPercentStatic percent_;
  ControlSurface runner_[3];
  ControlSurface track_;
  PAINTSTRUCT paint_ = {};
  ProgressAnimation animation_;
  // Taken once and kept for all bar drawing; it goes with the window (the page
  // never ends before the process does).
  HDC windowDc_ = nullptr;
  // False when no worker thread could be started: the page then says so and
  // ends the run once it has faded in.
  bool workerStarted_ = false;
  // The runner as last drawn: a tick that moves nothing draws nothing.
  int drawnX_ = -1;
  int drawnFrame_ = -1;
  InstallState& run_;
};

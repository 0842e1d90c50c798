// The progress page: starts the install worker and plays a timed animation of
// a progress bar and a percentage, holding at 94 % until the worker is done.
// It has no buttons and ignores close requests; it can only be dragged.
#pragma once
#include <windows.h>

#include "controls/alpha_image.h"
#include "controls/normal_image.h"
#include "controls/percent_static.h"
#include "wizard/page_backgrounds.h"
#include "wizard/wizard_logic.h"
#include "winui/dialog_impl.h"

class ThirdMainDlg : public winui::DialogImpl, public CThirdBkgnd {
 public:
  ThirdMainDlg();
  ~ThirdMainDlg() override;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  struct BarPicture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
  };

  void OnInitDialog();
  void OnTimer(UINT_PTR id);
  void AnimationTick();
  void DrawBar();
  void BuildBarPicture(BarPicture& picture, WORD id, int width);

  CAlphaImage logo_;
  CAlphaImage promotion_;
  CNormalImage endCap_;
  CPercentStatic percent_;
  int fadeStep = 0;
  BarPicture runner_[3];
  BarPicture track_;
  PAINTSTRUCT paint_ = {};
  ProgressAnimation animation_;
  HDC windowDc_ = nullptr;
};

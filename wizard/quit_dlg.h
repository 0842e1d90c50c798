// The question whether to cancel the installation, asked by every close
// button: 1 goes on, 2 quits (the cancel event has then been reported).
#pragma once
#include <windows.h>

#include "controls/png_button.h"
#include "wizard/skinned_dialog.h"

class CQuitDlg : public SkinnedDialog {
 public:
  CQuitDlg();

 private:
  void OnInitDialog() override;
  void OnDpiChanged() override;
  void ComposeBackground(ControlSurface& surface) override;
  void OnClick(int controlId) override;

  CPngButton continueButton_;
  CPngButton quitButton_;
};

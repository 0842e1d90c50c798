// The question whether to cancel the installation, asked by every close
// button: 1 goes on, 2 quits (the cancel event has then been reported).
#pragma once
#include <windows.h>

#include "controls/png_button.h"
#include "wizard/dialog_surface.h"
#include "winui/dialog_impl.h"

class CQuitDlg : public winui::DialogImpl {
 public:
  CQuitDlg();

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  void OnInitDialog();

  DialogSurface background_;
  CPngButton continueButton_;
  CPngButton quitButton_;
};

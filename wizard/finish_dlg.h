// The finish window: a small picture that fades in to partial opacity, pauses,
// fades out, starts the installed client and ends the process with exit code 0.
// It has no drag and no buttons.
#pragma once
#include <windows.h>

#include "wizard/skinned_dialog.h"

class CFinishDlg : public SkinnedDialog {
 public:
  CFinishDlg();

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
  // Passes a message to the dialog manager's keyboard handling; nothing calls it.
  virtual bool PreTranslateMessage(MSG* message);

 private:
  void OnInitDialog() override;
  void OnDpiChanged() override;
  void ComposeBackground(ControlSurface& surface) override;
  void OnFadeEnd(UINT_PTR timerId) override;
};

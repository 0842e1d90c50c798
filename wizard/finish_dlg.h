// The finish window: a small picture that fades in to partial opacity, pauses,
// fades out and ends the run (the client started as the run's end allows).
// It has no drag and no buttons.
#pragma once
#include <windows.h>

#include "engine/install_state.h"
#include "wizard/skinned_dialog.h"

class CFinishDlg : public SkinnedDialog {
 public:
  explicit CFinishDlg(const InstallState& run);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
  // Passes a message to the dialog manager's keyboard handling; nothing calls it.
  virtual bool PreTranslateMessage(MSG* message);

 private:
  void OnInitDialog() override;
  void OnDpiChanged() override;
  void ComposeBackground(ControlSurface& surface) override;
  void OnFadeEnd(UINT_PTR timerId) override;

  const InstallState& run_;
};

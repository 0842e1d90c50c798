// The finish window: a small picture that fades in to partial opacity, pauses,
// fades out, starts the installed client and ends the process with exit code 0.
#pragma once
#include <windows.h>

#include "wizard/dialog_surface.h"
#include "winui/dialog_impl.h"

class CFinishDlg : public winui::DialogImpl {
 public:
  CFinishDlg();

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
  // Passes a message to the dialog manager's keyboard handling; nothing calls it.
  virtual bool PreTranslateMessage(MSG* message);

 private:
  void OnInitDialog();
  void OnTimer(UINT_PTR id);

  DialogSurface picture_;
  int fadeStep = 0;
  int width_ = 306;
  int height_ = 93;
};

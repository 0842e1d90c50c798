// The skinned message box: a message with one "continue" button (result 6) or,
// for kind MB_YESNO (4), "continue" and "quit" (results 6 and 7). Only the
// buttons end it: Escape, Enter and the close command leave it open.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/png_button.h"
#include "wizard/skinned_dialog.h"

class CCommonDlg : public SkinnedDialog {
 public:
  CCommonDlg(const wchar_t* text, int kind);
  ~CCommonDlg() override;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  void OnInitDialog() override;
  void OnDpiChanged() override;
  void ComposeBackground(ControlSurface& surface) override;
  void OnClick(int controlId) override;

  HFONT messageFont_ = nullptr;
  HWND messageControl_ = nullptr;
  CPngButton firstButton_;
  CPngButton secondButton_;
  FixedWStr<1024> text_;
  int kind_;
};

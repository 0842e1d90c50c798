// The welcome window: quick install, change path, the licence box and link,
// minimise and close. It lives for the whole interactive run: it fades out
// and hides when another page takes over, and the custom page can bring it back.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/alpha_image.h"
#include "controls/check_button.h"
#include "controls/png_button.h"
#include "controls/text_button.h"
#include "wizard/skinned_dialog.h"
#include "winui/message_loop.h"
#include "engine/install_state.h"


class FirstMainDlg : public SkinnedDialog,
                     public winui::MessageFilter,
                     public winui::IdleHandler {
 public:
  explicit FirstMainDlg(InstallState& run);

  // What the custom page's thread is given: this window and the run's record.
  struct CustomPageStart {
    HWND welcome;
    InstallState* run;
  };

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
  bool PreTranslateMessage(MSG* message) override;
  bool OnIdle() override;

 private:
  void OnInitDialog() override;
  void OnDpiChanged() override;
  void ComposeBackground(ControlSurface& surface) override;
  void EraseBackground(HDC dc) override;
  void OnClick(int controlId) override;
  void OnShowWindow(WPARAM wParam, LPARAM lParam);
  void QuickInstall();
  void ChangePath();
  void ConfirmQuit();
  void OpenLicence();
  void UpdateDisplayPath();
  void PlaceChangePathButton();

  InstallState& run_;
  CustomPageStart customPageStart_ = {};
  PathA pathCopy;
  CAlphaImage logo_;
  CAlphaImage notice_;
  CPngButton quickInstall_;
  CPngButton minimise_;
  CPngButton close_;
  CPngButton customInstall_;
  CCheckButton licenceBox_;
  CTextButton protocol_;
};

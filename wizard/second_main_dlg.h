// The custom install page: target directory (typed or browsed) and the two
// options. It runs modally on a thread of its own; after an install started
// here the progress page and the finish window run on that thread too.
#pragma once
#include <windows.h>

#include "controls/alpha_image.h"
#include "controls/check_button.h"
#include "controls/png_button.h"
#include "engine/install_state.h"
#include "wizard/skinned_dialog.h"

class SecondMainDlg : public SkinnedDialog {
 public:
  SecondMainDlg(HWND welcome, InstallState& run);
  ~SecondMainDlg() override;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
  // Passes a message to the dialog manager's keyboard handling for this page.
  virtual bool PreTranslateMessage(MSG* message);

 private:
  enum class StartForm { kButton, kEnter };

  void OnInitDialog() override;
  void ComposeBackground(ControlSurface& surface) override;
  void OnClick(int controlId) override;
  void StartInstall(StartForm form);
  void Browse();
  void Back();
  void ConfirmQuit();
  void ShowTargetDir();

  CAlphaImage logo_;
  CPngButton minimise_;
  CPngButton close_;
  HWND pathEdit_ = nullptr;
  CPngButton browse_;
  CPngButton install_;
  CPngButton back_;
  HFONT editFont_ = nullptr;
  CCheckButton quickLaunch_;
  CCheckButton autorun_;
  HWND welcome_;
  InstallState& run_;
};

#include "wizard/quit_dlg.h"

#include "controls/click_notification.h"
#include "controls/skin.h"
#include "controls/window_effects.h"
#include "manifest/manifest.h"
#include "startup/usage_event.h"

namespace {
constexpr WORD kTemplate = 100;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
}  // namespace

CQuitDlg::CQuitDlg() : DialogImpl(kTemplate) {}

void CQuitDlg::OnInitDialog() {
  SetUpSkinDialog(hwnd_, background_);
  background_.DrawText(L"您确定取消安装云梭国际版吗？", 150, 40, RGB(255, 255, 255), kFaceYaHei,
                       -14, TA_CENTER | TA_TOP);
  continueButton_.Create(hwnd_, RECT{70, 80, 142, 106}, L"continue", kButtonStyle, 0, 1, 217, 1);
  quitButton_.Create(hwnd_, RECT{160, 80, 232, 106}, L"quit", kButtonStyle, 0, 2, 216, 1);
}

bool CQuitDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      result = TRUE;
      return true;
    case WM_ERASEBKGND:
      background_.CopyTo(reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_LBUTTONDOWN:
      StartWindowDrag(hwnd_, lParam);
      return false;
    case WM_LBUTTONUP:
      switch (ClickedControlId(wParam, lParam)) {
        case 1:
          EndDialog(1);
          break;
        case 2:
          ReportUsageEvent(kManifest.cancelInstallEvent);
          EndDialog(2);
          break;
      }
      result = 0;
      return true;
  }
  return false;
}

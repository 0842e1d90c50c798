#include "wizard/first_main_dlg.h"

#include <shellapi.h>

#include "base/text.h"
#include "controls/click_notification.h"
#include "controls/skin.h"
#include "controls/window_effects.h"
#include "engine/file_ops.h"
#include "engine/install_state.h"
#include "manifest/manifest.h"
#include "startup/running_client.h"
#include "startup/target_dir.h"
#include "startup/usage_event.h"
#include "wizard/free_space.h"
#include "wizard/message_box.h"
#include "wizard/page_common.h"
#include "wizard/quit_dlg.h"
#include "wizard/second_main_dlg.h"
#include "wizard/third_main_dlg.h"
#include "wizard/wizard_logic.h"
#include "winui/window_module.h"

namespace {
constexpr WORD kTemplate = 129;
enum : int {
  kQuickInstallId = 2000,
  kMinimiseId = 2001,
  kCloseId = 2002,
  kChangePathId = 2003,
  kLicenceBoxId = 2004,
  kProtocolId = 2005,
};
const wchar_t kLicenceMessage[] = L"您未选择同意许可协议\n请选择同意后才能安装";

// The path text as the welcome window shows it, with its measured size; used
// only by the welcome window on the main thread.
wchar_t displayPath[260];
SIZE displayPathSize;

DWORD WINAPI CustomPageThread(LPVOID welcome) {
  SecondMainDlg page(static_cast<HWND>(welcome));
  // The new thread has no active window: the page has no owner.
  page.DoModal(nullptr);
  return 0;
}
}  // namespace

FirstMainDlg::FirstMainDlg() : DialogImpl(kTemplate) {}

bool FirstMainDlg::PreTranslateMessage(MSG* message) {
  return IsDialogMessageW(hwnd_, message) != FALSE;
}

bool FirstMainDlg::OnIdle() { return false; }

void FirstMainDlg::OnInitDialog() {
  if (AskToCloseRunningClient(ClientCheckForm::kWelcome)) ExitProcess(0);
  MoveWindow(hwnd_, 0, 0, 550, 400, TRUE);
  SetManifestTitle(hwnd_);
  MakeLayered(hwnd_);
  CenterWindow();
  SetWindowIcons(hwnd_);
  if (winui::MessageLoop* loop = winui::windowModule.GetMessageLoop()) {
    loop->AddMessageFilter(this);
    loop->AddIdleHandler(this);
  }

  logo_.Create(hwnd_, RECT{13, 13, 233, 48}, L"LOGO", kPictureHidden, 0, 1000, 202);
  notice_.Create(hwnd_, RECT{155, 118, 395, 144}, L"NOTICE", kPictureHidden, 0, 1000, 227);
  quickInstall_.Create(hwnd_, RECT{210, 200, 344, 238}, L"PngButton", kClickableHidden, 0,
                       kQuickInstallId, 206, 0);
  minimise_.Create(hwnd_, RECT{489, 5, 519, 25}, L"minisizeButton", kClickableHidden, 0,
                   kMinimiseId, 207, 0);
  close_.Create(hwnd_, RECT{519, 5, 549, 25}, L"closeButton", kClickableHidden, 0, kCloseId, 205,
                0);
  licenceBox_.Create(hwnd_, RECT{16, 368, 106, 385}, L"checkButton", kClickableHidden, 0,
                     kLicenceBoxId, L"已阅读并同意", RGB(191, 191, 191));
  protocol_.Create(hwnd_, RECT{111, 368, 163, 385}, L"protocol", kClickableHidden, 0, kProtocolId,
                   nullptr);
  customInstall_.Create(hwnd_, RECT{335, 280, 408, 304}, L"customInstall", kClickableHidden, 0,
                        kChangePathId, 209, 0);
  HWND shown[] = {logo_, notice_, quickInstall_, minimise_, close_, licenceBox_, protocol_,
                  customInstall_};
  for (HWND control : shown) ShowWindow(control, SW_SHOW);

  LoadPreviousInstallLocation();
  pathCopy.clear();
  pathCopy.assign(installState.targetDir);
  UpdateDisplayPath();
  PlaceChangePathButton();
}

void FirstMainDlg::UpdateDisplayPath() {
  HDC dc = GetDC(hwnd_);
  HFONT font = CreateSkinFont(kFaceYaHei, -12);
  HGDIOBJ old = SelectObject(dc, font);
  PathW wide = TargetDirWide();
  lstrcpynW(displayPath, wide.c_str(), 260);
  GetTextExtentPoint32W(dc, displayPath, lstrlenW(displayPath), &displayPathSize);
  while (displayPathSize.cx > 222) {
    if (!ShortenDisplayPath(displayPath, 260)) {
      OutputDebugStringW(L"");
      break;
    }
    GetTextExtentPoint32W(dc, displayPath, lstrlenW(displayPath), &displayPathSize);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  DeleteObject(font);
}

void FirstMainDlg::PlaceChangePathButton() {
  MoveWindow(customInstall_, ChangePathButtonX(displayPathSize.cx), 280, 73, 24, TRUE);
}

void FirstMainDlg::OnEraseBackground(HDC dc) {
  PaintBackground(hwnd_, dc);
  int width = displayPathSize.cx < 222 ? displayPathSize.cx : 222;
  RECT band = {PathTextLeft(displayPathSize.cx), 284, 0, 284 + displayPathSize.cy};
  band.right = band.left + width;
  HFONT font = CreateSkinFont(kFaceYaHei, -12);
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, RGB(166, 166, 166));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, displayPath, -1, &band, DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, old);
  DeleteObject(font);
}

void FirstMainDlg::OnShowWindow(WPARAM wParam, LPARAM lParam) {
  if (wParam != 0) {
    // Back from the custom page: a directory chosen there is discarded.
    installState.targetDir.clear();
    installState.targetDir.assign(pathCopy);
    UpdateDisplayPath();
    InvalidateRect(hwnd_, nullptr, TRUE);
    PlaceChangePathButton();
  }
  if (wParam == WelcomeReturnMarker) {
    int x = 0, y = 0;
    UnpackWindowPosition(lParam, &x, &y);
    MoveWindow(hwnd_, x, y, 550, 400, TRUE);
    ShowWindow(hwnd_, SW_SHOW);
  }
  StartFade(hwnd_, fadeStep, kFadeInTimer, 1);
}

void FirstMainDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kFadeInTimer:
      FadeTimerTick(hwnd_, fadeStep, id, FadeCurve::kPageIn, FadeEnd::kStopTimer);
      break;
    case kFadeOutHideTimer:
    case kFadeOutHideTimer2:
      FadeTimerTick(hwnd_, fadeStep, id, FadeCurve::kPageOut, FadeEnd::kHide);
      break;
    case kFadeOutExitTimer:
      FadeTimerTick(hwnd_, fadeStep, id, FadeCurve::kPageOut, FadeEnd::kExitProcess);
      break;
  }
}

void FirstMainDlg::QuickInstall() {
  if (AskToCloseRunningClient(ClientCheckForm::kWelcome)) ExitProcess(0);
  if (licenceBox_.checkState == 0) {
    ShowSkinnedMessage(kLicenceMessage, MB_OK, GetActiveWindow());
    return;
  }
  PathW dir = TargetDirWide();
  // The same judgement as every other form: no drive root, no Windows directory.
  if (installState.targetDir.empty() || dir.empty() || !AcceptTargetDirPath(dir.c_str())) {
    ShowSkinnedMessage(L"安装路径不存在\n请设置安装路径", MB_OK, GetActiveWindow());
    return;
  }
  if (GetFreeMegabytes(dir.c_str()) < 22.0f) {
    ShowSkinnedMessage(L"磁盘空间不够\n请选择其它安装路径\n确保磁盘有20M的空间", MB_OK,
                       GetActiveWindow());
    return;
  }
  ReportUsageEvent(kManifest.quickInstallEvent);
  installState.autorun = false;
  StartFade(hwnd_, fadeStep, kFadeOutHideTimer, 1);
  // The welcome window fades away inside the progress page's modal loop.
  ThirdMainDlg progress;
  progress.DoModal(GetActiveWindow());
}

void FirstMainDlg::ChangePath() {
  if (licenceBox_.checkState == 0) {
    ShowSkinnedMessage(kLicenceMessage, MB_OK, GetActiveWindow());
    return;
  }
  StartFade(hwnd_, fadeStep, kFadeOutHideTimer2, 1);
  installState.autorun = true;
  HANDLE thread = CreateThread(nullptr, 0, CustomPageThread, hwnd_, 0, nullptr);
  if (thread) CloseHandle(thread);
}

void FirstMainDlg::ConfirmQuit() {
  CQuitDlg quit;
  if (quit.DoModal(hwnd_) == 2) StartFade(hwnd_, fadeStep, kFadeOutExitTimer, 1);
}

void FirstMainDlg::OpenLicence() {
  FixedWStr<2048> address;
  GbkToWide(kManifest.licenceAddress, address);
  ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void FirstMainDlg::OnClick(LPARAM id) {
  switch (id) {
    case kQuickInstallId:
      QuickInstall();
      break;
    case kMinimiseId:
      ShowWindow(hwnd_, SW_MINIMIZE);
      break;
    case kCloseId:
      ConfirmQuit();
      break;
    case kChangePathId:
      ChangePath();
      break;
    case kProtocolId:
      OpenLicence();
      break;
  }
}

bool FirstMainDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      result = TRUE;
      return true;
    case WM_ERASEBKGND:
      OnEraseBackground(reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_SHOWWINDOW:
      OnShowWindow(wParam, lParam);
      return true;
    case WM_TIMER:
      OnTimer(wParam);
      return true;
    case WM_LBUTTONUP:
      if (wParam == 0) OnClick(lParam);
      return true;
    case WM_LBUTTONDOWN:
      StartWindowDrag(hwnd_, lParam);
      return false;
    case WM_CLOSE:
      ConfirmQuit();
      return true;
    case WM_DESTROY:
      if (winui::MessageLoop* loop = winui::windowModule.GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
      }
      return true;
  }
  return false;
}

// The welcome window (FirstMainDlg): see first_main_dlg.h.
#include "wizard/first_main_dlg.h"

#include <shellapi.h>

#include "base/text.h"
#include "controls/skin.h"
#include "controls/skin_pictures.h"
#include "controls/window_effects.h"
#include "engine/file_ops.h"
#include "engine/install_state.h"
#include "engine/install_dir/install_dirs.h"
#include "manifest/manifest.h"
#include "startup/run.h"
#include "startup/running_client.h"
#include "startup/target_dir.h"
#include "startup/usage_event.h"
#include "wizard/free_space.h"
#include "wizard/message_box.h"
#include "wizard/page_backgrounds.h"
#include "wizard/page_common.h"
#include "wizard/quit_dlg.h"
#include "wizard/second_main_dlg.h"
#include "wizard/third_main_dlg.h"
#include "wizard/wizard_logic.h"
#include "winui/window_module.h"

namespace {
constexpr WORD kTemplate = 129;
namespace welcome = layout::welcome;
constexpr int kPathMax = layout::size::kPathTextMax.cx;
constexpr int kPathSpan = welcome::kPathText.rect.right;
constexpr FadeTimer kFades[] = {
    {kFadeInTimer, FadeCurve::kPageIn, FadeFinish::kStopTimer},
    {kFadeOutHideTimer, FadeCurve::kPageOut, FadeFinish::kHide},
    {kFadeOutHideTimer2, FadeCurve::kPageOut, FadeFinish::kHide},
    {kFadeOutExitTimer, FadeCurve::kPageOut, FadeFinish::kEndProcess},
};
const wchar_t kLicenceMessage[] = L"您未选择同意许可协议\n请选择同意后才能安装";

// The path text as the welcome window shows it, with its measured size; used
// only by the welcome window on the main thread.
wchar_t displayPath[260];  // GDI text, bounded by lstrcpynW and ShortenDisplayPath
SIZE displayPathSize;

DWORD WINAPI CustomPageThread(LPVOID start) {
  const auto& pageStart = *static_cast<const FirstMainDlg::CustomPageStart*>(start);
  // The folder browser of the page needs COM in a single-threaded apartment
  // on the thread that runs it.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    SecondMainDlg page(pageStart.welcome, *pageStart.run);
    // The new thread has no active window: the page has no owner.
    page.DoModal(nullptr);
  }
  // Every window of this thread is gone with the page: its pictures go too, or
  // each opening of the page would keep another set of them.
  ReleaseThreadPictures();
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
}  // namespace

FirstMainDlg::FirstMainDlg(InstallState& run)
    : SkinnedDialog(kTemplate, Drag::kBySurface, 1, kFades), run_(run) {
  // Created hidden, then shown in this order.
  const ControlRow rows[] = {
      PictureRow(logo_, welcome::kLogo, kPictureHidden),
      PictureRow(notice_, welcome::kNotice, kPictureHidden),
      ButtonRow(quickInstall_, welcome::kQuickInstall, kClickableHidden, 0, true),
      ButtonRow(minimise_, welcome::kMinimise, kClickableHidden, 0, true),
      ButtonRow(close_, welcome::kClose, kClickableHidden, 0, true),
      CheckBoxRow(licenceBox_, welcome::kLicenceBox, kClickableHidden, L"已阅读并同意",
                  RGB(191, 191, 191)),
      LinkRow(protocol_, welcome::kProtocol, kClickableHidden),
      // Placed by the path it follows: PlaceChangePathButton.
      ButtonRow(customInstall_, welcome::kChangePath, kClickableHidden, 0, true),
  };
  DeclareControls(rows);
}

bool FirstMainDlg::PreTranslateMessage(MSG* message) {
  return IsDialogMessageW(hwnd_, message) != FALSE;
}

bool FirstMainDlg::OnIdle() { return false; }

void FirstMainDlg::OnInitDialog() {
  if (AskToCloseRunningClient(ClientCheckForm::kWelcome, ShowSkinnedMessage))
    EndWizard(RunOutcome::kClientPromptExit);
  SizeWindow(hwnd_, 0, 0, layout::size::kPage, dpi());
  SetManifestTitle(hwnd_);
  MakeLayered(hwnd_);
  CenterWindow();
  SetWindowIcons(hwnd_);
  if (winui::MessageLoop* loop = winui::windowModule.GetMessageLoop()) {
    loop->AddMessageFilter(this);
    loop->AddIdleHandler(this);
  }

  CreateControls();
  for (const ControlRow& row : controls()) ShowWindow(RowWindow(row), SW_SHOW);

  LoadPreviousInstallLocation(run_);
  pathCopy.clear();
  pathCopy.assign(run_.targetDir);
  UpdateDisplayPath();
  PlaceChangePathButton();
}

void FirstMainDlg::OnDpiChanged() {
  // The path is measured and shortened again in the new font size.
  UpdateDisplayPath();
  PlaceChangePathButton();
}

void FirstMainDlg::ComposeBackground(ControlSurface& surface) {
  CFirstBkgnd::Compose(surface, dpi());
}

void FirstMainDlg::UpdateDisplayPath() {
  HDC dc = GetDC(hwnd_);
  HFONT font = CreateSkinFont(kFaceYaHei, dpi()(-12));
  HGDIOBJ old = SelectObject(dc, font);
  PathW wide = TargetDirWide(run_);
  lstrcpynW(displayPath, wide.c_str(), 260);
  GetTextExtentPoint32W(dc, displayPath, lstrlenW(displayPath), &displayPathSize);
  while (displayPathSize.cx > dpi()(kPathMax)) {
    if (!ShortenDisplayPath(displayPath, 260)) {
      OutputDebugStringW(L"");
      break;
    }
    GetTextExtentPoint32W(dc, displayPath, lstrlenW(displayPath), &displayPathSize);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  DeleteObject(font);
  // The path is drawn on the window itself: a screen reader hears it, whole,
  // with the change-path button beside it.
  customInstall_.SetAccessibleDescription(wide.c_str());
}

void FirstMainDlg::PlaceChangePathButton() {
  const winui::Dpi dpi = this->dpi();
  RECT at = dpi.Rect(welcome::kChangePath.rect);
  MoveWindow(customInstall_, ChangePathButtonX(displayPathSize.cx, dpi(kPathMax), dpi(kPathSpan),
                                               dpi(5)),
             at.top, at.right - at.left, at.bottom - at.top, TRUE);
}

void FirstMainDlg::EraseBackground(HDC dc) {
  SkinnedDialog::EraseBackground(dc);
  const winui::Dpi dpi = this->dpi();
  const int pathMax = dpi(kPathMax);
  int width = displayPathSize.cx < pathMax ? displayPathSize.cx : pathMax;
  const int top = dpi(welcome::kPathText.rect.top);
  RECT band = {PathTextLeft(displayPathSize.cx, pathMax, dpi(kPathSpan)), top, 0,
               top + displayPathSize.cy};
  band.right = band.left + width;
  HFONT font = CreateSkinFont(kFaceYaHei, dpi(-12));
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
    ChooseTargetDir(run_, pathCopy);
    UpdateDisplayPath();
    InvalidateRect(hwnd_, nullptr, TRUE);
    PlaceChangePathButton();
  }
  if (wParam == WelcomeReturnMarker) {
    int x = 0, y = 0;
    UnpackWindowPosition(lParam, &x, &y);
    SizeWindow(hwnd_, x, y, layout::size::kPage, dpi());
    ShowWindow(hwnd_, SW_SHOW);
  }
}

void FirstMainDlg::QuickInstall() {
  // Before the running-client prompt and the folder checks, which create the folders.
  EndIfPackageDamaged(GetActiveWindow(), true);
  if (AskToCloseRunningClient(ClientCheckForm::kWelcome, ShowSkinnedMessage))
    EndWizard(RunOutcome::kClientPromptExit);
  if (licenceBox_.checkState == 0) {
    ShowSkinnedMessage(kLicenceMessage, MB_OK, GetActiveWindow());
    return;
  }
  PathW dir = TargetDirWide(run_);
  // The same judgement as every other form: no drive root, no Windows directory.
  // No drive letter is demanded: a location an earlier install registered on a
  // share is proposed and installed into again. The folders above the directory
  // are made once it is accepted: the free-space check below asks through them.
  if (run_.targetDir.empty() || dir.empty() || !JudgeTargetDir(run_.targetDir.c_str()).allowed() ||
      !CreateDirectoryChain(dir.c_str())) {
    ShowSkinnedMessage(L"安装路径不存在\n请设置安装路径", MB_OK, GetActiveWindow());
    return;
  }
  if (GetFreeMegabytes(dir.c_str()) < 22.0f) {
    ShowSkinnedMessage(L"磁盘空间不够\n请选择其它安装路径\n确保磁盘有20M的空间", MB_OK,
                       GetActiveWindow());
    return;
  }
  // The package was judged above: a refusal here cannot happen.
  (void)ReportUsageEvent(kManifest.quickInstallEvent);
  run_.autorun = false;
  StartFade(kFadeOutHideTimer);
  // The welcome window fades away inside the progress page's modal loop.
  ThirdMainDlg progress(run_);
  progress.DoModal(GetActiveWindow());
}

void FirstMainDlg::ChangePath() {
  if (licenceBox_.checkState == 0) {
    ShowSkinnedMessage(kLicenceMessage, MB_OK, GetActiveWindow());
    return;
  }
  StartFade(kFadeOutHideTimer2);
  run_.autorun = true;
  customPageStart_ = {hwnd_, &run_};
  HANDLE thread = CreateThread(nullptr, 0, CustomPageThread, &customPageStart_, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
    return;
  }
  // No page to go to: the window stays as it was.
  CancelFade(kFadeOutHideTimer2);
  SetLayeredWindowAttributes(hwnd_, 0, 255, LWA_ALPHA);
}

void FirstMainDlg::ConfirmQuit() {
  CQuitDlg quit;
  if (quit.DoModal(hwnd_) == 2) StartFade(kFadeOutExitTimer);
}

void FirstMainDlg::OpenLicence() {
  FixedWStr<2048> address;
  GbkToWide(kManifest.licenceAddress, address);
  ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void FirstMainDlg::OnClick(int controlId) {
  if (controlId == welcome::kQuickInstall.id)
    QuickInstall();
  else if (controlId == welcome::kMinimise.id)
    ShowWindow(hwnd_, SW_MINIMIZE);
  else if (controlId == welcome::kClose.id)
    ConfirmQuit();
  else if (controlId == welcome::kChangePath.id)
    ChangePath();
  else if (controlId == welcome::kProtocol.id)
    OpenLicence();
}

bool FirstMainDlg::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_SHOWWINDOW:
      OnShowWindow(wParam, lParam);
      break;  // the base starts the fade in
    case WM_CLOSE:
      RunAction([this] { ConfirmQuit(); });
      return true;
    case WM_DESTROY:
      if (winui::MessageLoop* loop = winui::windowModule.GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
      }
      return true;
  }
  return SkinnedDialog::ProcessWindowMessage(window, message, wParam, lParam, result);
}

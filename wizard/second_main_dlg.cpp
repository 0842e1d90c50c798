// The custom install page (SecondMainDlg): see second_main_dlg.h.
#include "wizard/second_main_dlg.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "base/text.h"
#include "controls/accessible.h"
#include "controls/skin.h"
#include "controls/window_effects.h"
#include "engine/file_ops.h"
#include "engine/install_state.h"
#include "engine/install_dir/path_logic.h"
#include "manifest/manifest.h"
#include "startup/run.h"
#include "startup/running_client.h"
#include "startup/target_dir.h"
#include "wizard/free_space.h"
#include "wizard/message_box.h"
#include "wizard/page_backgrounds.h"
#include "wizard/page_common.h"
#include "wizard/quit_dlg.h"
#include "wizard/third_main_dlg.h"
#include "wizard/wizard_logic.h"
#include "winui/window_module.h"

namespace {
constexpr WORD kTemplate = 130;
namespace custom = layout::custom;
constexpr FadeTimer kFades[] = {
    {kFadeInTimer, FadeCurve::kPageIn, FadeFinish::kStopTimer},
    {kFadeOutHideTimer, FadeCurve::kPageOut, FadeFinish::kHide},
    {kFadeOutExitTimer, FadeCurve::kPageOut, FadeFinish::kEndProcess},
    {kFadeOutEndDialogTimer, FadeCurve::kPageOut, FadeFinish::kEndDialog},
};
const wchar_t kNoPathMessage[] = L"安装路径不存在\n请重新设置安装路径";

// The edit text as code page 936 with NUL for what the code page can't hold:
// the path ends at the first such character. Stops at a character boundary
// when the text would not fit 260 bytes. False when the text was cut: the page
// then refuses it, since the cut path names another folder ("D:\Jeux\ça"
// would install into "D:\Jeux").
bool ConvertEndingAtUnrepresentable(const wchar_t* text, PathA& out) {
  out.clear();
  for (const wchar_t* p = text; *p; ++p) {
    if (*p >= 0xD800 && *p <= 0xDFFF) return false;  // surrogates have no code-page-936 form
    char bytes[4];  // API out-buffer: one character
    BOOL usedDefault = FALSE;
    // No best fit: "ñ" must end the path, not become "n" and name another folder.
    int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, p, 1, bytes, sizeof(bytes), nullptr,
                                &usedDefault);
    if (n <= 0 || usedDefault || !out.append(bytes, static_cast<size_t>(n))) return false;
  }
  return true;
}

// The edit text with the system's replacement character ("?") for what code
// page 936 can't hold; refused (left empty) when it does not fit.
void ConvertWithReplacement(const wchar_t* text, PathA& out) {
  if (WideToGbk(text, out) == WideToGbkResult::kTooLong) out.clear();
}
}  // namespace

SecondMainDlg::SecondMainDlg(HWND welcome, InstallState& run)
    : SkinnedDialog(kTemplate, Drag::kBySurface, 1, kFades), welcome_(welcome), run_(run) {
  const ControlRow rows[] = {
      PictureRow(logo_, custom::kLogo, kPictureVisible),
      ButtonRow(minimise_, custom::kMinimise, kClickableVisible, 0, true),
      ButtonRow(close_, custom::kClose, kClickableVisible, 0, true),
      ButtonRow(install_, custom::kInstall, kClickableVisible, 0, true),
      ButtonRow(browse_, custom::kBrowse, kClickableVisible, 0, true),
      CheckBoxRow(quickLaunch_, custom::kQuicklaunch, kClickableVisible, L"自动创建快捷方式",
                  RGB(250, 250, 250)),
      CheckBoxRow(autorun_, custom::kAutorun, kClickableVisible, L"开机自动运行",
                  RGB(250, 250, 250)),
      // The label "安装到:" is drawn on the page; the box answers a reader itself.
      EditRow(pathEdit_, custom::kPathEdit, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, editFont_,
              kFaceYaHei, -16, L"安装路径"),
      ButtonRow(back_, custom::kBack, kClickableVisible, 0, true),
  };
  DeclareControls(rows);
}

SecondMainDlg::~SecondMainDlg() {
  if (editFont_) DeleteObject(editFont_);
}

bool SecondMainDlg::PreTranslateMessage(MSG* message) {
  return IsDialogMessageW(hwnd_, message) != FALSE;
}

void SecondMainDlg::OnInitDialog() {
  const winui::Dpi dpi = this->dpi();
  SizeWindow(hwnd_, 0, 0, layout::size::kPage, dpi);
  MakeLayered(hwnd_);
  CenterWindow(welcome_);
  SetManifestTitle(hwnd_);
  SetWindowIcons(hwnd_);

  CreateControls();
  SendMessageW(pathEdit_, EM_LIMITTEXT, 99, 0);
  ShowTargetDir();
}

void SecondMainDlg::ComposeBackground(ControlSurface& surface) {
  CSecondBkgnd::Compose(surface, dpi());
}

void SecondMainDlg::ShowTargetDir() {
  PathW wide = TargetDirWide(run_);
  SetWindowTextW(pathEdit_, wide.c_str());
}

void SecondMainDlg::StartInstall(StartForm form) {
  const bool enter = form == StartForm::kEnter;
  // Before the running-client prompt and the folder checks, which create the folders.
  EndIfPackageDamaged(GetActiveWindow(), true);
  if (AskToCloseRunningClient(ClientCheckForm::kCustomPage, ShowSkinnedMessage))
    EndWizard(enter ? RunOutcome::kDeclinedOnEnter : RunOutcome::kClientPromptExit);

  wchar_t editText[260] = L"";  // API out-buffer
  GetWindowTextW(pathEdit_, editText, 260);
  PathA dir;
  bool whole = true;  // the Enter form's "?" for such a character is refused below
  if (enter)
    ConvertWithReplacement(editText, dir);
  else
    whole = ConvertEndingAtUnrepresentable(editText, dir);
  if (enter)
    DropTrailingBackslashLong(dir);
  else
    DropTrailingBackslash(dir);
  ChooseTargetDir(run_, dir);

  HWND owner = GetActiveWindow();
  if (PathFileExistsW(editText) &&
      ShowSkinnedMessage(L"文件夹已经存在\n是否覆盖原有内容", MB_YESNO, owner) == IDNO)
    return;
  auto illegal = [&] {
    if (whole && !HasIllegalPathCharacters(dir.c_str())) return false;
    ShowSkinnedMessage(enter ? L"安装路径存在非法字符串\n路径名称中不能包含一下字符\n/ : * ? \" < > |"
                             : L"安装路径存在非法字符串\n路径名称中不能包含以下字符\n/ : * ? \" < > |",
                       MB_OK, owner);
    return true;
  };
  auto unreachable = [&] {
    if (CustomPageAcceptsTargetDir(run_) && CreateDirectoryChain(editText) && !dir.empty()) return false;
    ShowSkinnedMessage(kNoPathMessage, MB_OK, owner);
    return true;
  };
  if (enter ? (unreachable() || illegal()) : (illegal() || unreachable())) return;
  if (GetFreeMegabytes(editText) < 22.0f) {
    ShowSkinnedMessage(enter ? L"磁盘空间不够\n请选择其它安装路径\n确保磁盘有22M的空间"
                             : L"磁盘空间不够\n请选择其它安装路径\n确保磁盘有42M的空间",
                       MB_OK, owner);
    return;
  }
  run_.createShortcuts = quickLaunch_.checkState != 0;
  run_.autorun = autorun_.checkState != 0;
  StartFade(kFadeOutHideTimer);
  ThirdMainDlg progress(run_);
  progress.DoModal(GetActiveWindow());
}

void SecondMainDlg::Browse() {
  wchar_t displayName[260] = L"";  // API out-buffer
  BROWSEINFOW info = {};
  info.hwndOwner = hwnd_;
  info.pszDisplayName = displayName;
  info.lpszTitle = L"选择安装目录";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (chosen) {
    wchar_t folder[MAX_PATH] = L"";  // API out-buffer
    PathA path;
    bool ok = SHGetPathFromIDListW(chosen, folder) &&
              WideToGbk(folder, path) == WideToGbkResult::kOk && !path.empty();
    const char* name = kManifest.installDirName && *kManifest.installDirName
                           ? kManifest.installDirName
                           : "drovan";
    // A folder whose path is not code page 936 text, or does not fit 259 bytes
    // with the directory name, is refused; targetDir keeps what it held.
    ok = ok && (EndsWithSeparator(path.c_str()) || path.append('\\')) && path.append(name);
    if (ok) {
      ChooseTargetDir(run_, path);
    } else {
      ShowSkinnedMessage(kNoPathMessage, MB_OK, GetActiveWindow());
    }
  }
  CoTaskMemFree(chosen);
  ShowTargetDir();
}

void SecondMainDlg::Back() {
  RECT place = {};
  GetWindowRect(hwnd_, &place);
  PostMessageW(welcome_, WM_SHOWWINDOW, WelcomeReturnMarker,
               PackWindowPosition(place.left, place.top));
  StartFade(kFadeOutEndDialogTimer);
}

void SecondMainDlg::ConfirmQuit() {
  CQuitDlg quit;
  if (quit.DoModal(GetActiveWindow()) == 2) StartFade(kFadeOutExitTimer);
}

void SecondMainDlg::OnClick(int controlId) {
  if (controlId == custom::kMinimise.id)
    ShowWindow(hwnd_, SW_MINIMIZE);
  else if (controlId == custom::kClose.id)
    ConfirmQuit();
  else if (controlId == custom::kBrowse.id)
    Browse();
  else if (controlId == custom::kInstall.id)
    StartInstall(StartForm::kButton);
  else if (controlId == custom::kBack.id)
    Back();
}

bool SecondMainDlg::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == custom::kPathEdit.id && HIWORD(wParam) == EN_CHANGE)
        InvalidateRect(pathEdit_, nullptr, TRUE);
      else if (LOWORD(wParam) == IDOK)
        RunAction([this] { StartInstall(StartForm::kEnter); });
      return true;
    case WM_CTLCOLOREDIT:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(41, 57, 85));
      result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      return true;
    case WM_CLOSE:
      RunAction([this] { ConfirmQuit(); });
      return true;
    case WM_DESTROY:
      return true;
  }
  return SkinnedDialog::ProcessWindowMessage(window, message, wParam, lParam, result);
}

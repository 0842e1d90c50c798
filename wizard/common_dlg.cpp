#include "wizard/common_dlg.h"

#include "controls/skin.h"
#include "controls/window_effects.h"
#include "engine/package_check.h"
#include "startup/run.h"
#include "wizard/message_box.h"
#include "wizard/page_backgrounds.h"
#include "wizard/page_common.h"
#include "generated/wizard/wizard_layout.h"
#include "winui/window_module.h"

namespace {
constexpr WORD kTemplate = 132;
// The problem and what to do on lines of their own; where to read more below.
const wchar_t kPackageDamagedMessage[] = L"安装程序已损坏\n请重新下载\n详情见 C:\\Windows\\install.log";
// The file could not be read (a share that went away, a failing disk): downloading
// again would not help, a copy on a local drive does.
const wchar_t kPackageUnreadableMessage[] =
    L"无法读取安装程序文件\n请将安装程序复制到本机磁盘后重新运行\n详情见 C:\\Windows\\install.log";
namespace box = layout::message;
}  // namespace

CCommonDlg::CCommonDlg(const wchar_t* text, int kind)
    : SkinnedDialog(kTemplate, Drag::kBySurface), kind_(kind) {
  // A message longer than the box shows is cut; the box holds four lines.
  if (!text_.assign(text) && !text_.assign(text, FixedWStr<1024>::kCapacity - 1)) text_.clear();
  // firstButton_ stands in two rows, so this flag must leave just one of them present: MB_YESNO
  // creates kContinue and kQuit, while another kind creates kOk alone.
  const bool yesNo = kind == MB_YESNO;
  const ControlRow rows[] = {
      TextRow(messageControl_, box::kText, WS_CHILD | WS_VISIBLE | SS_CENTER, text_.c_str(),
              messageFont_, kFaceYaHei, -14),
      ButtonRow(firstButton_, box::kContinue, kClickableVisible, 0, yesNo),
      ButtonRow(secondButton_, box::kQuit, kClickableVisible, 0, yesNo),
      ButtonRow(firstButton_, box::kOk, kClickableVisible, 0, !yesNo),
  };
  DeclareControls(rows);
}

CCommonDlg::~CCommonDlg() {
  // SetRowFont stored this font through the text row's reference to messageFont_, so the dialog
  // has to delete the last one.
  if (messageFont_) DeleteObject(messageFont_);
}

void CCommonDlg::OnInitDialog() {
  SetUpSmallDialog(hwnd_, dpi());
  // The name a screen reader announces when the box appears; the message
  // itself is the static text, which the system's object reads.
  SetWindowTextW(hwnd_, L"云梭国际版安装程序");
  CreateControls();
}

void CCommonDlg::OnDpiChanged() { SetPolygonRegion(hwnd_, kDialogRegion, 8, dpi()); }

void CCommonDlg::ComposeBackground(ControlSurface& surface) {
  ComposeSmallDialog(surface, dpi());
}

void CCommonDlg::OnClick(int controlId) {
  if (controlId == box::kContinue.id)
    EndDialog(IDYES);
  else if (kind_ == MB_YESNO && controlId == box::kQuit.id)
    EndDialog(IDNO);
}

bool CCommonDlg::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
  // The null brush leaves the static's background unpainted and the transparent mode draws the
  // letters without a box, so the skin shows behind the words.
  if (message == WM_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetBkMode(dc, TRANSPARENT);
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == box::kText.id)
      SetTextColor(dc, RGB(255, 255, 255));
    result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return true;
  }
  return SkinnedDialog::ProcessWindowMessage(window, message, wParam, lParam, result);
}

int ShowSkinnedMessage(const wchar_t* text, int kind, HWND owner) {
  CCommonDlg dialog(text, kind);
  return static_cast<int>(dialog.DoModal(owner));
}

namespace {
DWORD WINAPI VerdictWaiter(LPVOID) {
  (void)AwaitPackageVerdict();  // read again by the caller once this thread ended
  return 0;
}

// Until the package's verdict is known the calling thread keeps running its
// messages: its windows paint, move and answer. The click (or key) that pressed
// install is still being handled, so the page takes no second action meanwhile.
// Without a thread to wait on, the caller's own wait blocks as before.
void WaitForVerdictAnswering() {
  if (IsPackageVerdictKnown()) return;
  HANDLE waiter = CreateThread(nullptr, 0, VerdictWaiter, nullptr, 0, nullptr);
  if (!waiter) return;
  bool quit = false;
  while (!quit &&
         MsgWaitForMultipleObjects(1, &waiter, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // For the thread's own loop, once the verdict is in.
        PostQuitMessage(static_cast<int>(message.wParam));
        quit = true;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The verdict, a failed wait (the caller's own wait follows) or a quit to pass on.
  if (quit) WaitForSingleObject(waiter, INFINITE);
  CloseHandle(waiter);
}
}  // namespace

void EndIfPackageDamaged(HWND owner, bool wait) {
  if (!wait && !IsPackageVerdictKnown()) return;
  WaitForVerdictAnswering();
  const PackageVerdict& package = AwaitPackageVerdict();
  if (package.state == PackageState::kIntact) return;
  LogPackageDamage(package);
  ShowSkinnedMessage(package.state == PackageState::kReadError ? kPackageUnreadableMessage
                                                               : kPackageDamagedMessage,
                     MB_OK, owner);
  EndWizard(RunOutcome::kPackageDamaged);
}

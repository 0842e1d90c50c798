#include "wizard/common_dlg.h"

#include "controls/click_notification.h"
#include "controls/skin.h"
#include "controls/window_effects.h"
#include "wizard/message_box.h"
#include "winui/window_module.h"

namespace {
constexpr WORD kTemplate = 132;
constexpr int kMessageId = 1001;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
}  // namespace

CCommonDlg::CCommonDlg(const wchar_t* text, int kind) : DialogImpl(kTemplate), kind_(kind) {
  // A message longer than the box shows is cut; the box holds four lines.
  if (!text_.assign(text)) text_.assign(text, FixedWStr<1024>::kCapacity - 1);
}

CCommonDlg::~CCommonDlg() {
  if (messageFont_) DeleteObject(messageFont_);
}

void CCommonDlg::OnInitDialog() {
  SetUpSkinDialog(hwnd_, background_);

  messageControl_ = CreateWindowExW(0, L"STATIC", text_.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER,
                                    30, 25, 240, 65, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageId)),
                                    winui::windowModule.instance(), nullptr);
  if (kind_ == MB_YESNO) {
    firstButton_.Create(hwnd_, RECT{70, 100, 142, 126}, L"continue", kButtonStyle, 0, 1, 228, 0);
    secondButton_.Create(hwnd_, RECT{160, 100, 232, 126}, L"quit", kButtonStyle, 0, 2, 229, 0);
  } else {
    firstButton_.Create(hwnd_, RECT{114, 100, 186, 126}, L"continue", kButtonStyle, 0, 1, 230, 0);
  }
  messageFont_ = CreateSkinFont(kFaceYaHei, -14);
  SendMessageW(messageControl_, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont_), TRUE);
}

bool CCommonDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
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
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kMessageId)
        SetTextColor(dc, RGB(255, 255, 255));
      result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    }
    case WM_LBUTTONDOWN:
      StartWindowDrag(hwnd_, lParam);
      return false;
    case WM_LBUTTONUP:
      switch (ClickedControlId(wParam, lParam)) {
        case 1:
          EndDialog(IDYES);
          break;
        case 2:
          EndDialog(IDNO);
          break;
      }
      result = 0;
      return true;
  }
  return false;
}

int ShowSkinnedMessage(const wchar_t* text, int kind, HWND owner) {
  CCommonDlg dialog(text, kind);
  return static_cast<int>(dialog.DoModal(owner));
}

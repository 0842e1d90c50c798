/*
 * Creates dialogs from resource templates and hands their messages to the C++ object behind each
 * window. DoModal and Create prepare the binding before the system call, because messages reach
 * DialogProc while that call is still running, and cancel it afterwards. The modal_ flag they set
 * decides whether EndDialog or DestroyWindow may close the dialog.
 */
#include "winui/dialog_impl.h"

#include "winui/window_module.h"

namespace winui {
namespace {

// Messages whose answer is the dialog procedure's own return value.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

INT_PTR DialogImpl::DoModal(HWND owner, LPARAM initParam) {
  // One object serves one window at a time; refusing here also keeps modal_ unchanged for the open
  // dialog.
  if (hwnd_) return -1;
  modal_ = true;
  PrepareBinding();
  INT_PTR result = DialogBoxParamW(windowModule.instance(), MAKEINTRESOURCEW(templateId_), owner,
                                   DialogProc, initParam);
  CancelBinding();
  return result;
}

HWND DialogImpl::Create(HWND parent, LPARAM initParam) {
  if (hwnd_) return nullptr;
  modal_ = false;
  PrepareBinding();
  HWND window = CreateDialogParamW(windowModule.instance(), MAKEINTRESOURCEW(templateId_), parent,
                                   DialogProc, initParam);
  CancelBinding();
  return window;
}

bool DialogImpl::EndDialog(INT_PTR result) {
  return hwnd_ && modal_ && ::EndDialog(hwnd_, result) != FALSE;
}

bool DialogImpl::DestroyWindow() { return hwnd_ && !modal_ && ::DestroyWindow(hwnd_) != FALSE; }

INT_PTR CALLBACK DialogImpl::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<DialogImpl*>(ObjectFor(window));
  if (!self) return FALSE;
  LRESULT result = 0;
  bool handled = self->RouteMessage(message, wParam, lParam, result);
  if (message == WM_NCDESTROY) {
    // Runs after routing, so the handler still sees WM_NCDESTROY; `self` is not used afterwards.
    self->FinishWindow(window);
    return FALSE;  // the dialog manager still frees its own data
  }
  if (!handled) return FALSE;
  if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  // Stored after the handler has run, since messages sent during it can overwrite this slot.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace winui

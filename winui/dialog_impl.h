// Dialog windows from dialog templates of the module's resources. A dialog
// class derives from DialogImpl, passes its template id to the constructor and
// writes its message map in ProcessWindowMessage:
//
//   class CQuitDlg : public winui::DialogImpl {
//    public:
//     CQuitDlg() : DialogImpl(100) {}
//     bool ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
//                               LRESULT& result) override {
//       switch (message) {
//         case WM_INITDIALOG: result = OnInitDialog(); return true;
//         case WM_LBUTTONUP: OnNotify(wParam, lParam); return true;
//       }
//       return false;
//     }
//   };
//
// The answer to WM_INITDIALOG, the WM_CTLCOLOR* messages and the few others
// that a dialog procedure returns directly is `result`; every other handled
// message's `result` goes to DWLP_MSGRESULT.
#pragma once
#include <windows.h>

#include "winui/window_base.h"

namespace winui {

class DialogImpl : public WindowBase {
 public:
  explicit DialogImpl(WORD templateId) : templateId_(templateId) {}

  // Runs the dialog modally with the given owner and returns the value passed
  // to EndDialog, or -1 when the dialog could not be created.
  INT_PTR DoModal(HWND owner, LPARAM initParam = 0);
  // Creates the dialog modeless, owned by `parent`; null on failure.
  HWND Create(HWND parent, LPARAM initParam = 0);

  // Ends a modal dialog; DoModal returns `result` once the handler returns.
  bool EndDialog(INT_PTR result);
  // Destroys a modeless dialog.
  bool DestroyWindow();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  WORD templateId_;
  bool modal_ = false;
};

}  // namespace winui

// Common part of every window object: the window handle, the message map and
// the handled flag. A window object is bound to its window from the window's
// first message to WM_NCDESTROY; in between, the window procedure of its kind
// (dialog, registered window, superclassed control) routes every message
// through ProcessWindowMessage.
#pragma once
#include <windows.h>

namespace winui {

class WindowBase {
 public:
  WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;
  // Detaches a window that outlives its object, so that no message can reach
  // a destroyed object, and destroys it.
  virtual ~WindowBase();

  // The message map of the class. Returns true when the message was handled,
  // with `result` as its answer; false passes it on to the default handling
  // of the window's kind. A derived map chains to its base by calling the
  // base's ProcessWindowMessage last.
  virtual bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result) = 0;
  // Called after WM_NCDESTROY, once the object no longer has a window.
  virtual void OnFinalMessage(HWND window);

  HWND hwnd() const { return hwnd_; }
  operator HWND() const { return hwnd_; }

  // Centres the window (see winui/center_window.h); no reference means the
  // owner of a top-level window or the parent of a child.
  bool CenterWindow(HWND reference = nullptr);

  // The object bound to a window of this library, or null.
  static WindowBase* FromHandle(HWND window);

 protected:
  // Runs the message map (the one entry of the window and dialog procedures).
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // Called right before the window is created: the next window of this thread
  // that sees its first message without a bound object binds to this one.
  void PrepareBinding();
  static void CancelBinding();
  // The object for a window procedure: the bound one, or the one waiting for
  // its first message.
  static WindowBase* ObjectFor(HWND window);
  // Ends the binding when WM_NCDESTROY has been handled, then OnFinalMessage.
  void FinishWindow(HWND window);

  HWND hwnd_ = nullptr;
};

}  // namespace winui

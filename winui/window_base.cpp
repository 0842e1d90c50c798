#include "winui/window_base.h"

#include "winui/center_window.h"

namespace winui {
namespace {

// A window property rather than GWLP_USERDATA or DWLP_USER: those belong to
// the window's class (a superclassed control's base class may use them).
constexpr wchar_t kObjectProperty[] = L"DVInstall.WindowObject";

// Per thread, because windows are created and bound on their own thread and
// two UI threads may create windows at the same time.
thread_local WindowBase* pendingBinding = nullptr;

}  // namespace

WindowBase::~WindowBase() {
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND window = hwnd_;
    RemovePropW(window, kObjectProperty);
    hwnd_ = nullptr;
    DestroyWindow(window);  // fails harmlessly from a thread that does not own it
  }
  if (pendingBinding == this) pendingBinding = nullptr;
}

void WindowBase::OnFinalMessage(HWND) {}

bool WindowBase::CenterWindow(HWND reference) {
  return hwnd_ && winui::CenterWindow(hwnd_, reference);
}

WindowBase* WindowBase::FromHandle(HWND window) {
  return window ? static_cast<WindowBase*>(GetPropW(window, kObjectProperty)) : nullptr;
}

bool WindowBase::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return ProcessWindowMessage(hwnd_, message, wParam, lParam, result);
}

void WindowBase::PrepareBinding() { pendingBinding = this; }

void WindowBase::CancelBinding() { pendingBinding = nullptr; }

WindowBase* WindowBase::ObjectFor(HWND window) {
  WindowBase* bound = FromHandle(window);
  if (bound) return bound;
  WindowBase* waiting = pendingBinding;
  if (!waiting) return nullptr;
  if (!SetPropW(window, kObjectProperty, waiting)) return nullptr;
  pendingBinding = nullptr;
  waiting->hwnd_ = window;
  return waiting;
}

void WindowBase::FinishWindow(HWND window) {
  RemovePropW(window, kObjectProperty);
  hwnd_ = nullptr;
  OnFinalMessage(window);
}

}  // namespace winui

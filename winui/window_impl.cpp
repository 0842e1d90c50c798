/*
 * Registers window classes and creates their windows, with one window procedure for them all.
 * CreateWithClass leaves the object waiting, the first message binds it, and from then on
 * WindowProc asks the object's map first and DefWindowProcW second.
 */
#include "winui/window_impl.h"

#include "winui/window_module.h"

namespace winui {

ATOM WindowImplBase::RegisterWindowClass(const wchar_t* className) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  // Without CS_DBLCLKS the windows would receive no double-click messages for the client area.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = windowModule.instance();
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // A system colour stands in for a brush as its index plus one, since 0 means no background
  // brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass);
}

HWND WindowImplBase::CreateWithClass(ATOM windowClass, HWND parent, const RECT& rect,
                                     const wchar_t* name, DWORD style, DWORD exStyle,
                                     UINT_PTR idOrMenu, void* createParam) {
  // One object holds one handle, so a second creation is refused while a window is bound.
  if (!windowClass || hwnd_) return nullptr;
  if (style == 0) style = kDefaultStyle;
  PrepareBinding();
  HWND window = CreateWindowExW(exStyle, MAKEINTATOM(windowClass), name, style, rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>(idOrMenu), windowModule.instance(),
                                createParam);
  CancelBinding();
  return window;
}

LRESULT CALLBACK WindowImplBase::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* self = static_cast<WindowImplBase*>(ObjectFor(window));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = self->RouteMessage(message, wParam, lParam, result);
  if (message == WM_NCDESTROY) {
    // Default handling runs at WM_NCDESTROY even if the map took the message, and before the
    // binding ends.
    result = DefWindowProcW(window, message, wParam, lParam);
    self->FinishWindow(window);
    return result;
  }
  return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace winui

/*
 * Builds control classes on top of the system STATIC class and routes their messages to the bound
 * objects. RegisterSuperclass saves the system window procedure and puts ControlProc in its place;
 * CreateWithClass then makes a window whose first message binds it to the object. ControlProc
 * offers messages to the object's map and falls back to the saved procedure, which a lock guards
 * because several UI threads may use it.
 */
#include "winui/static_control.h"

#include "winui/window_module.h"

namespace winui {
namespace {

WNDPROC staticProc = nullptr;
SRWLOCK staticProcLock = SRWLOCK_INIT;

WNDPROC StaticProc() {
  AcquireSRWLockShared(&staticProcLock);
  WNDPROC proc = staticProc;
  ReleaseSRWLockShared(&staticProcLock);
  return proc;
}

}  // namespace

ATOM StaticControlBase::RegisterSuperclass(const wchar_t* className) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  if (!GetClassInfoExW(nullptr, L"STATIC", &windowClass)) return 0;
  // Stored before the class is registered, so that no window of the new class can run ControlProc
  // without it.
  AcquireSRWLockExclusive(&staticProcLock);
  staticProc = windowClass.lpfnWndProc;
  ReleaseSRWLockExclusive(&staticProcLock);
  // Everything else (window extra bytes, class style, cursor) stays the static
  // class's, since its window procedure keeps running for these windows.
  windowClass.lpfnWndProc = ControlProc;
  windowClass.hInstance = windowModule.instance();
  // Without this bit the new class is local to the module instance set above, the same one that
  // CreateWithClass passes.
  windowClass.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass);
}

LRESULT StaticControlBase::CallStaticProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  WNDPROC proc = StaticProc();
  return proc ? CallWindowProcW(proc, window, message, wParam, lParam)
              : DefWindowProcW(window, message, wParam, lParam);
}

HWND StaticControlBase::CreateWithClass(ATOM windowClass, HWND parent, const RECT& rect,
                                        const wchar_t* name, DWORD style, DWORD exStyle, UINT id,
                                        void* createParam) {
  if (!windowClass || hwnd_) return nullptr;
  if (style == 0) style = kDefaultStyle;
  // CreateWindowExW sends the first messages before it returns, so the object has to be waiting by
  // then; CancelBinding clears it if creation failed before any message came.
  PrepareBinding();
  HWND window = CreateWindowExW(exStyle, MAKEINTATOM(windowClass), name, style, rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                windowModule.instance(), createParam);
  CancelBinding();
  return window;
}

LRESULT CALLBACK StaticControlBase::ControlProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  auto* self = static_cast<StaticControlBase*>(ObjectFor(window));
  if (!self) return CallStaticProc(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = self->RouteMessage(message, wParam, lParam, result);
  if (message == WM_NCDESTROY) {
    // The static class frees its own data here whatever the map did.
    result = CallStaticProc(window, message, wParam, lParam);
    // Comes last, with self not touched afterwards, so an OnFinalMessage override can delete the
    // object.
    self->FinishWindow(window);
    return result;
  }
  return handled ? result : CallStaticProc(window, message, wParam, lParam);
}

}  // namespace winui

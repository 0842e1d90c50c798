#include "winui/dpi.h"

#include "base/system_library.h"

namespace winui {
namespace {

// The awareness contexts and values of the system headers, by value: the
// headers of older toolchains lack them.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kDialogDisableAll = 1;        // DDC_DISABLE_ALL
constexpr int kControlKeepFontAndPlace = 3;  // DCDC_DISABLE_FONT_UPDATE | DCDC_DISABLE_RELAYOUT

HMODULE User32() { return GetModuleHandleW(L"user32.dll"); }

}  // namespace

void DeclareDpiAwareness() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto setContext = GetProc<SetContext>(User32(), "SetProcessDpiAwarenessContext")) {
    if (setContext(kPerMonitorAwareV2) || setContext(kPerMonitorAware)) return;
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // already set, by the manifest
  }
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (HMODULE shcore = LoadSystemLibrary(L"shcore.dll")) {
    auto setAwareness = GetProc<SetAwareness>(shcore, "SetProcessDpiAwareness");
    HRESULT result = setAwareness ? setAwareness(kProcessPerMonitorDpiAware) : E_NOTIMPL;
    // The library stays loaded: the awareness it set is the process's from now on.
    if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto setAware = GetProc<SetAware>(User32(), "SetProcessDPIAware")) setAware();
}

UINT DpiOfWindow(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  if (auto forWindow = GetProc<ForWindow>(User32(), "GetDpiForWindow")) {
    const UINT own = window ? forWindow(window) : 0;
    if (own) return own;
  }
  HDC screen = GetDC(nullptr);
  const int system = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return system > 0 ? static_cast<UINT>(system) : kBaseDpi;
}

void KeepOwnDialogLayout(HWND dialog) {
  using SetBehavior = BOOL(WINAPI*)(HWND, int, int);
  if (auto set = GetProc<SetBehavior>(User32(), "SetDialogDpiChangeBehavior"))
    set(dialog, kDialogDisableAll, kDialogDisableAll);  // a refusal leaves the default: ignored
}

void KeepOwnControlFont(HWND control) {
  using SetBehavior = BOOL(WINAPI*)(HWND, int, int);
  if (auto set = GetProc<SetBehavior>(User32(), "SetDialogControlDpiChangeBehavior"))
    set(control, kControlKeepFontAndPlace, kControlKeepFontAndPlace);  // ignored as above
}

RECT Dpi::Rect(const RECT& r) const {
  ScaledBox box = ScaleBox(r.left, r.top, r.right, r.bottom, value_);
  return {box.left, box.top, box.left + box.width, box.top + box.height};
}

void PlaceWithoutRedraw(HWND window, const RECT& rect) {
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

}  // namespace winui

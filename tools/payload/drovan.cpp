// Stand-in client: a top-level window carrying the client window mark (a window
// property whose value is the window's own handle). It ends on WM_CLOSE with
// wParam 1, the installer's close request, and records that in the journal.
//
// user32 is loaded at run time from System32 only: the client's folder holds
// payload DLLs named like system libraries (zlib1.dll, ...), and Wine's user32
// imports zlib1, so a static import would pick up the folder's filler copy and
// the client would not start under Wine.
#include "journal.h"

namespace {
const wchar_t kMark[] = L"{7D3E91A4-C25B-4f06-8E1D-3B9A60F2C847}";

struct User32 {
  decltype(&RegisterClassW) registerClass;
  decltype(&CreateWindowExW) createWindow;
  decltype(&SetPropW) setProp;
  decltype(&RemovePropW) removeProp;
  decltype(&ShowWindow) showWindow;
  decltype(&SetTimer) setTimer;
  decltype(&GetMessageW) getMessage;
  decltype(&TranslateMessage) translateMessage;
  decltype(&DispatchMessageW) dispatchMessage;
  decltype(&DefWindowProcW) defWindowProc;
  decltype(&DestroyWindow) destroyWindow;
  decltype(&PostQuitMessage) postQuitMessage;
} user;

template <typename F>
bool Resolve(HMODULE module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return fn != nullptr;
}

bool LoadUser32() {
  HMODULE m = LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return m && Resolve(m, "RegisterClassW", user.registerClass) &&
         Resolve(m, "CreateWindowExW", user.createWindow) &&
         Resolve(m, "SetPropW", user.setProp) && Resolve(m, "RemovePropW", user.removeProp) &&
         Resolve(m, "ShowWindow", user.showWindow) && Resolve(m, "SetTimer", user.setTimer) &&
         Resolve(m, "GetMessageW", user.getMessage) &&
         Resolve(m, "TranslateMessage", user.translateMessage) &&
         Resolve(m, "DispatchMessageW", user.dispatchMessage) &&
         Resolve(m, "DefWindowProcW", user.defWindowProc) &&
         Resolve(m, "DestroyWindow", user.destroyWindow) &&
         Resolve(m, "PostQuitMessage", user.postQuitMessage);
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      WriteJournal(wParam == 1 ? L"WM_CLOSE 1" : L"WM_CLOSE");
      if (wParam == 1) user.destroyWindow(hwnd);
      return 0;
    case WM_TIMER:
      user.destroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      user.removeProp(hwnd, kMark);
      user.postQuitMessage(0);
      return 0;
  }
  return user.defWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  WriteJournal();
  if (!LoadUser32()) return 1;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ClientProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"DroVanClientWindow";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  user.registerClass(&wc);
  HWND hwnd = user.createWindow(0, wc.lpszClassName, L"DroVan", WS_OVERLAPPEDWINDOW, 40, 40, 320,
                                200, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  user.setProp(hwnd, kMark, hwnd);
  user.showWindow(hwnd, show);
  // Tests may bound the client's life (DVINSTALL_DROVAN_LIFETIME_MS).
  wchar_t value[32];
  DWORD n = GetEnvironmentVariableW(L"DVINSTALL_DROVAN_LIFETIME_MS", value, 32);
  if (n > 0 && n < 32) user.setTimer(hwnd, 1, static_cast<UINT>(_wtoi(value)), nullptr);
  MSG m;
  while (user.getMessage(&m, nullptr, 0, 0) > 0) {
    user.translateMessage(&m);
    user.dispatchMessage(&m);
  }
  return 0;
}

// Stand-in client: a top-level window carrying the client window mark (a window
// property whose value is the window's own handle). It ends on WM_CLOSE with
// wParam 1, the installer's close request, and records that in the journal.
// With DVINSTALL_DROVAN_MARK=other the property holds another window's handle
// (the desktop's): a look-alike that the installer must not take for the client.
#include "journal.h"

namespace {
const wchar_t kMark[] = L"{7D3E91A4-C25B-4f06-8E1D-3B9A60F2C847}";

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      WriteJournal(wParam == 1 ? L"WM_CLOSE 1" : L"WM_CLOSE");
      if (wParam == 1) DestroyWindow(hwnd);
      return 0;
    case WM_TIMER:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      RemovePropW(hwnd, kMark);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  WriteJournal();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ClientProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"DroVanClientWindow";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"DroVan", WS_OVERLAPPEDWINDOW, 40, 40, 320,
                              200, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  wchar_t mark[16];
  DWORD m = GetEnvironmentVariableW(L"DVINSTALL_DROVAN_MARK", mark, 16);
  bool other = m > 0 && m < 16 && lstrcmpiW(mark, L"other") == 0;
  SetPropW(hwnd, kMark, other ? GetDesktopWindow() : hwnd);
  ShowWindow(hwnd, show);
  // Tests may bound the client's life (DVINSTALL_DROVAN_LIFETIME_MS).
  wchar_t value[32];
  DWORD n = GetEnvironmentVariableW(L"DVINSTALL_DROVAN_LIFETIME_MS", value, 32);
  if (n > 0 && n < 32) SetTimer(hwnd, 1, static_cast<UINT>(_wtoi(value)), nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

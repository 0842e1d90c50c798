#include "winui/gdiplus_runtime.h"

#include <commctrl.h>

namespace {
struct StartupInput {
  UINT32 version;
  void* debugCallback;
  BOOL suppressBackgroundThread;
  BOOL suppressExternalCodecs;
};
using StartupFn = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);

template <typename Fn>
Fn Proc(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

HMODULE GdiplusModule() {
  // Function-local static: the load happens once even when two UI threads
  // decode their first image at the same time.
  static const HMODULE module = [] {
    HMODULE m = LoadLibraryExW(L"gdiplus.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) m = LoadLibraryW(L"gdiplus.dll");  // side-by-side copy
    return m;
  }();
  return module;
}

bool StartGdiplus(ULONG_PTR* token) {
  auto startup = Proc<StartupFn>(GdiplusModule(), "GdiplusStartup");
  if (!startup) return false;
  StartupInput input = {1, nullptr, FALSE, FALSE};
  return startup(token, &input, nullptr) == 0;
}

bool ResolveFlatApi(winui::GdiplusFlatApi& api) {
  HMODULE m = GdiplusModule();
  api.createBitmapFromStream =
      Proc<decltype(api.createBitmapFromStream)>(m, "GdipCreateBitmapFromStream");
  api.disposeImage = Proc<decltype(api.disposeImage)>(m, "GdipDisposeImage");
  api.getImageWidth = Proc<decltype(api.getImageWidth)>(m, "GdipGetImageWidth");
  api.getImageHeight = Proc<decltype(api.getImageHeight)>(m, "GdipGetImageHeight");
  api.getImagePixelFormat =
      Proc<decltype(api.getImagePixelFormat)>(m, "GdipGetImagePixelFormat");
  api.bitmapLockBits = Proc<decltype(api.bitmapLockBits)>(m, "GdipBitmapLockBits");
  api.bitmapUnlockBits = Proc<decltype(api.bitmapUnlockBits)>(m, "GdipBitmapUnlockBits");
  return api.createBitmapFromStream && api.disposeImage && api.getImageWidth &&
         api.getImageHeight && api.getImagePixelFormat && api.bitmapLockBits &&
         api.bitmapUnlockBits;
}
}  // namespace

namespace winui {

const GdiplusFlatApi* GdiplusApi() {
  // The image class's own start is never undone: images may be decoded on any
  // UI thread until the process ends.
  static GdiplusFlatApi api = {};
  static const bool ready = [] {
    ULONG_PTR token = 0;
    return ResolveFlatApi(api) && StartGdiplus(&token);
  }();
  return ready ? &api : nullptr;
}

}  // namespace winui

bool GdiplusRuntime::Startup() { return StartGdiplus(&token_); }

void GdiplusRuntime::Shutdown() {
  auto shutdown = Proc<ShutdownFn>(GdiplusModule(), "GdiplusShutdown");
  if (shutdown && token_) shutdown(token_);
  token_ = 0;
}

bool InitCommonControlsRuntime(DWORD icc) {
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  // The activation context of the application manifest redirects this load to
  // the version 6 assembly; the search itself is limited to System32.
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  auto init = Proc<InitFn>(comctl, "InitCommonControlsEx");
  if (!init) return false;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), icc};
  return init(&controls) != FALSE;
}

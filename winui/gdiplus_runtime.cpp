#include "winui/gdiplus_runtime.h"

#include <commctrl.h>

#include "base/system_library.h"

namespace {
struct StartupInput {
  UINT32 version;
  void* debugCallback;
  BOOL suppressBackgroundThread;
  BOOL suppressExternalCodecs;
};
using StartupFn = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);

HMODULE GdiplusModule() {
  // Function-local static: the load happens once even when two UI threads
  // decode their first image at the same time.
  // gdiplus: PNG decoding for the skin; not imported, since it is no KnownDLL.
  static const HMODULE module = LoadSystemLibrary(L"gdiplus.dll");
  return module;
}

bool StartGdiplus(ULONG_PTR* token) {
  auto startup = GetProc<StartupFn>(GdiplusModule(), "GdiplusStartup");
  if (!startup) return false;
  StartupInput input = {1, nullptr, FALSE, FALSE};
  return startup(token, &input, nullptr) == 0;
}

bool ResolveFlatApi(winui::GdiplusFlatApi& api) {
  HMODULE m = GdiplusModule();
  api.createBitmapFromStream =
      GetProc<decltype(api.createBitmapFromStream)>(m, "GdipCreateBitmapFromStream");
  api.disposeImage = GetProc<decltype(api.disposeImage)>(m, "GdipDisposeImage");
  api.getImageWidth = GetProc<decltype(api.getImageWidth)>(m, "GdipGetImageWidth");
  api.getImageHeight = GetProc<decltype(api.getImageHeight)>(m, "GdipGetImageHeight");
  api.getImagePixelFormat =
      GetProc<decltype(api.getImagePixelFormat)>(m, "GdipGetImagePixelFormat");
  api.bitmapLockBits = GetProc<decltype(api.bitmapLockBits)>(m, "GdipBitmapLockBits");
  api.bitmapUnlockBits = GetProc<decltype(api.bitmapUnlockBits)>(m, "GdipBitmapUnlockBits");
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
  auto shutdown = GetProc<ShutdownFn>(GdiplusModule(), "GdiplusShutdown");
  if (shutdown && token_) shutdown(token_);
  token_ = 0;
}

bool InitCommonControlsRuntime(DWORD icc) {
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  // comctl32: the common controls, version 6 of the application manifest. Loaded
  // by name on purpose: the manifest's activation context redirects the name to
  // the side-by-side assembly before any folder is searched, while the System32
  // path would give version 5.
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  auto init = GetProc<InitFn>(comctl, "InitCommonControlsEx");
  if (!init) return false;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), icc};
  return init(&controls) != FALSE;
}

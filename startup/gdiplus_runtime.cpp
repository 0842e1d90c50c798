/*
 * Looks up the GDI+ and common-controls entry points by name at run time, so a missing DLL or
 * export becomes a false return. Startup obtains the token that Shutdown later hands back.
 */
#include "startup/gdiplus_runtime.h"

#include <commctrl.h>

namespace {
// GdiplusStartup reads this memory directly, so the field order and sizes must match its
// GdiplusStartupInput.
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
  // A null module yields a null pointer, so callers need to test only the function.
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}
}  // namespace

bool GdiplusRuntime::Startup() {
  module_ = LoadLibraryExW(L"gdiplus.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module_) module_ = LoadLibraryW(L"gdiplus.dll");  // side-by-side copy
  auto startup = Proc<StartupFn>(module_, "GdiplusStartup");
  if (!startup) return false;
  StartupInput input = {1, nullptr, FALSE, FALSE};
  return startup(&token_, &input, nullptr) == 0;
}

void GdiplusRuntime::Shutdown() {
  auto shutdown = Proc<ShutdownFn>(module_, "GdiplusShutdown");
  if (shutdown && token_) shutdown(token_);
  // With the token cleared, a second Shutdown does nothing.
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

// GDI+ and the common controls, loaded at run time from the system directory
// (neither is always taken from System32, so neither is imported statically).
#pragma once
#include <windows.h>

#include <cstdint>

class GdiplusRuntime {
 public:
  bool Startup();  // version 1, no debug callback, background thread allowed
  void Shutdown();

 private:
  HMODULE module_ = nullptr;
  ULONG_PTR token_ = 0;
};

// Loads comctl32 (the version 6 assembly that the application manifest asks
// for) and calls InitCommonControlsEx with the given classes.
bool InitCommonControlsRuntime(DWORD icc);

// DLLs loaded at run time. Each is taken from the system folder only: a copy
// planted next to the installer (a download folder) is never loaded.
#pragma once
#include <windows.h>

// name: a file name such as L"netapi32.dll".
HMODULE LoadSystemLibrary(const wchar_t* name);

// The typed address of an export; null when the module or the export is missing.
template <typename Fn>
Fn GetProc(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

#include "base/system_library.h"

#include "base/fixed_str.h"

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module) return module;
  // Windows 7 without its loader update knows no LOAD_LIBRARY_SEARCH_SYSTEM32:
  // the full path names the same file.
  wchar_t system[MAX_PATH] = L"";  // API out-buffer
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  PathW path;
  if (n == 0 || n >= MAX_PATH || !path.assign(system) || !path.append(L'\\') || !path.append(name))
    return nullptr;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

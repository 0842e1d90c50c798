#include "engine/detect/machine_facts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "base/system_library.h"
#include "engine/earlier/earlier_install.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/steps/registry.h"

namespace {

// The folder's path without trailing backslash, or empty. Asked without
// CSIDL_FLAG_CREATE: a folder that is not there is not made.
PathW ShellFolderPath(int csidl) {
  PathW path;
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return path;
  wchar_t buffer[MAX_PATH] = L"";  // API out-buffer
  BOOL ok = SHGetPathFromIDListW(items, buffer);
  CoTaskMemFree(items);
  if (ok && !path.assign(buffer)) path.clear();  // no cut folder path
  return path;
}

bool RunsUnderWow64() {
#ifdef _WIN64
  return false;  // a 64-bit process never does
#else
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up: kernel32 of the oldest systems lacks it.
  auto isWow64 = GetProc<IsWow64Fn>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace

MachineFacts DetectMachine(const InstallDirs& dirs) {
  MachineFacts facts = {};
  // Only an earlier install of this product lets the removal list run: in any
  // other folder its "data/", "log/", "config/" are somebody else's.
  facts.earlierInstall = HoldsEarlierInstall(dirs.wide.c_str());
  facts.makerKey = MakerKeyExists();
  facts.commonPrograms = ShellFolderPath(CSIDL_COMMON_PROGRAMS);
  facts.commonDesktop = ShellFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
  facts.appData = ShellFolderPath(CSIDL_APPDATA);
  facts.wow64 = RunsUnderWow64();
  return facts;
}

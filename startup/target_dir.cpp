#include "startup/target_dir.h"

#include <windows.h>

#include "base/text.h"
#include "engine/file_ops.h"
#include "engine/install_state.h"
#include "engine/path_logic.h"
#include "engine/registry.h"
#include "manifest/manifest.h"

namespace {
EnvLookupResult LookupEnvironment(const char* name, PathA& value, void*) {
  DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(PathA::kCapacity));
  if (n == 0) {
    value.clear();
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? EnvLookupResult::kUnset
                                                    : EnvLookupResult::kOk;
  }
  if (n >= PathA::kCapacity) {
    value.clear();
    return EnvLookupResult::kTooLong;
  }
  return EnvLookupResult::kOk;
}
}  // namespace

void ResolveDefaultTargetDir() {
  PathA currentDir;
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(PathA::kCapacity), currentDir.data());
  bool haveCurrent = n > 0 && n < PathA::kCapacity;
  ExpandTargetTemplate(installState.targetDir, LookupEnvironment, nullptr,
                       haveCurrent ? currentDir.c_str() : nullptr);
}

bool LoadPreviousInstallLocation() {
  FixedWStr<1000> keyPath;
  FixedWStr<1000> displayName;
  if (!GbkToWide(kManifest.displayName, displayName) ||
      !keyPath.assign(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") ||
      !keyPath.append(displayName))
    return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | kRegView, &key) !=
      ERROR_SUCCESS)
    return false;
  // 260 bytes of data: at most 129 UTF-16 characters and the terminator.
  wchar_t data[131] = {};
  DWORD size = 260;
  LONG status = RegQueryValueExW(key, L"InstallLocation", nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  data[size / sizeof(wchar_t) < 130 ? size / sizeof(wchar_t) : 130] = 0;
  PathA converted;
  if (WideToGbk(data, converted) == WideToGbkResult::kTooLong) return false;
  installState.targetDir.clear();
  installState.targetDir.assign(converted);
  size_t len = installState.targetDir.length();
  if (len > 0 && installState.targetDir[len - 1] == '\\') installState.targetDir.truncate(len - 1);
  return true;
}

bool AcceptTargetDirPath(const wchar_t* pathW) {
  if (installState.targetDir[1] != ':' || installState.targetDir[2] != '\\') return false;
  return CreateDirectoryChain(pathW);
}

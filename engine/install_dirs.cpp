#include "engine/install_dirs.h"

#include <windows.h>

#include "base/text.h"
#include "engine/final_path.h"
#include "engine/registry.h"
#include "manifest/manifest.h"

InstallDirVerdict ResolveInstallDir(const char* text, PathA& full) {
  full.clear();
  PathW wide;
  if (!text || !*text) return InstallDirVerdict::kEmpty;
  if (!GbkToWide(text, wide)) return InstallDirVerdict::kTooLong;
  // Resolves ".", "..", a relative path against the current directory, and the
  // trailing dots and blanks Windows drops from a name, as every later file
  // call would: the judgement is on the directory the install would really use.
  // API out-buffer, roomier than any answer kept: a result of 259 characters
  // must not be refused for the terminator's sake.
  wchar_t resolved[2 * PathW::kCapacity] = L"";
  DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(2 * PathW::kCapacity), resolved,
                             nullptr);
  if (n == 0) return InstallDirVerdict::kEmpty;
  if (n >= PathW::kCapacity) return InstallDirVerdict::kTooLong;
  switch (WideToGbk(resolved, full)) {
    case WideToGbkResult::kOk: break;
    case WideToGbkResult::kTooLong: return InstallDirVerdict::kTooLong;
    case WideToGbkResult::kUnrepresentable: full.clear(); return InstallDirVerdict::kNotRepresentable;
  }
  wchar_t windowsW[PathW::kCapacity] = L"";  // API out-buffer
  UINT w = GetSystemWindowsDirectoryW(windowsW, static_cast<UINT>(PathW::kCapacity));
  PathA windowsDir;
  if (w == 0 || w >= PathW::kCapacity || WideToGbk(windowsW, windowsDir) != WideToGbkResult::kOk)
    windowsDir.clear();
  InstallDirVerdict verdict = JudgeInstallDir(text, full.c_str(), windowsDir.c_str());
  if (verdict == InstallDirVerdict::kAllowed) verdict = JudgeWhereItLeads(resolved, windowsDir.c_str());
  if (verdict != InstallDirVerdict::kAllowed) full.clear();
  return verdict;
}

bool MakeInstallDirs(const PathA& full, InstallDirs& dirs) {
  dirs.slashed.clear();
  dirs.backslashed.clear();
  dirs.wide.clear();
  dirs.wideAsGiven.clear();
  if (!dirs.slashed.assign(full)) return false;
  PathA backslashed;
  NormaliseToSlashes(dirs.slashed, backslashed);
  if (!GbkToWide(backslashed.c_str(), dirs.wideAsGiven)) return false;
  if (!EndsWithSeparator(dirs.slashed.c_str()) && !dirs.slashed.append('/')) return false;
  if (!dirs.backslashed.assign(backslashed)) return false;
  DropTrailingBackslash(dirs.backslashed);
  return GbkToWide(dirs.backslashed.c_str(), dirs.wide);
}

namespace {

// A REG_SZ or REG_EXPAND_SZ value of at most 259 characters; anything else is
// no answer.
bool ReadPathValue(const wchar_t* subKey, const wchar_t* name, PathW& out) {
  out.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ | kRegView, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD size = static_cast<DWORD>((PathW::kCapacity - 1) * sizeof(wchar_t));
  LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    out.clear();
    return false;
  }
  out.truncate(size / sizeof(wchar_t));
  return !out.empty();
}

}  // namespace

bool IsRegisteredInstallDir(const wchar_t* dir) {
  PathW displayName;
  FixedWStr<1000> uninstallKey;
  PathW value;
  if (GbkToWide(kManifest.displayName, displayName) &&
      uninstallKey.assign(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") &&
      uninstallKey.append(displayName) &&
      ReadPathValue(uninstallKey.c_str(), L"InstallLocation", value) && IsSameDir(value.c_str(), dir))
    return true;
  // The maker key names the client: its folder is the install directory.
  if (!ReadPathValue(L"SOFTWARE\\velmo\\drovan", L"path", value)) return false;
  size_t n = value.length();
  while (n > 0 && value[n - 1] != L'\\' && value[n - 1] != L'/') --n;
  if (n == 0) return false;
  value.truncate(n - 1);
  return IsSameDir(value.c_str(), dir);
}

/*
 * Records the install in the registry: it builds paths from the install directory in code page
 * 936, tests which files are on disk and stores text values below HKEY_LOCAL_MACHINE.
 * WriteRegistration composes and checks everything before its first write, then sends narrow paths
 * through SetNarrowValue, which converts them to UTF-16 for SetRegistryString. The key is opened
 * and closed for each value, so a failed write is logged and the next value is still tried. The
 * payload files must be in place before WriteRegistration runs.
 */
#include "engine/steps/registry.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "base/text.h"
#include "engine/install_log.h"
#include "engine/target/install_dirs.h"
#include "engine/target/path_logic.h"
#include "manifest/manifest.h"

namespace {
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";

// A composed value that does not fit its 260-byte buffer is not written; the
// log says which one, instead of storing a cut path that names something else.
void LogSkipped(const wchar_t* valueName) {
  InstallLog().Write(LogLine::kValueSkipped, valueName);
}

// A file (not a folder) at the code page 936 path.
bool IsFileThere(const PathA& path) {
  PathW wide;
  // A path that cannot be converted counts as not there, so the values that depend on it are left
  // out.
  if (!GbkToWide(path.c_str(), wide)) return false;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Callers pass the outcome of building data as composed, so a failed build still reaches this
// point and is logged by its value name.
void SetNarrowValue(const wchar_t* subKey, const wchar_t* valueName, const PathA& data,
                    bool composed) {
  PathW wide;
  if (!composed || !GbkToWide(data.c_str(), wide)) {
    LogSkipped(valueName);
    return;
  }
  SetRegistryString("HKLM", subKey, valueName, wide.c_str());
}
}  // namespace

HKEY RootKeyFromName(const char* rootName) {
  struct Root {
    const char* name;
    HKEY key;
  };
  static const Root kRoots[] = {{"HKCR", HKEY_CLASSES_ROOT},
                                {"HKCU", HKEY_CURRENT_USER},
                                {"HKLM", HKEY_LOCAL_MACHINE},
                                {"HKU", HKEY_USERS},
                                {"HKCC", HKEY_CURRENT_CONFIG}};
  for (const Root& root : kRoots)
    if (rootName && std::strcmp(rootName, root.name) == 0) return root.key;
  // A null rootName matches no entry and ends here too.
  return HKEY_LOCAL_MACHINE;
}

void SetRegistryString(const char* rootName, const wchar_t* subKey, const wchar_t* valueName,
                       const wchar_t* data) {
  InstallLog log;
  HKEY root = RootKeyFromName(rootName);
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_SET_VALUE | kRegView, nullptr,
                                &key, nullptr);
  if (status != ERROR_SUCCESS) {
    // Null marks that there is nothing to close at the end.
    key = nullptr;
    log.Write(LogLine::kCreateKeyError, status);
  } else {
    size_t length = std::wcslen(data);
    // The size is in bytes and counts the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes,
    // while the log line below gives 3.
    status = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>((length + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) log.Write(LogLine::kSetKeyError, status);
  }
  // Traced after a failed write as well, so these two lines alone do not show that the value was
  // stored.
  log.Write(LogLine::kValueData, data);
  log.Write(LogLine::kValueLength, static_cast<long>(std::wcslen(data)));
  if (key) RegCloseKey(key);
}

void WriteRegistration(const InstallDirs& dirs, bool autorun) {
  const char* dir = dirs.backslashed.c_str();
  RegistryKeyPath uninstallKey;
  PathW displayName;
  if (!GbkToWide(kManifest.displayName, displayName) || !ProductUninstallKeyPath(uninstallKey))
    return;

  PathA uninstaller, quiet, client, runValue;
  // Quoted because the directory may contain spaces; the chain stops at the first part that does
  // not fit.
  bool uninstallerOk = uninstaller.append('"') && uninstaller.append(dir) &&
                       uninstaller.append('\\') &&
                       uninstaller.append(kManifest.uninstallerFileName) && uninstaller.append('"');
  bool quietOk = ComposeQuotedCommand(quiet, dir, '\\', kManifest.quietUninstallCommand);
  bool clientOk = JoinPath(client, dir, "\\drovan.exe");
  bool runOk = runValue.append('"') && runValue.append(client) && runValue.append('"');
  PathA location;
  bool locationOk = location.assign(dir);

  // Each value names a file of the install and is written only when that file
  // is there: the Uninstall entry with the uninstaller, its icon, the maker key
  // and the Run value with the client.
  PathA uninstallerPath;
  const bool uninstallerThere =
      JoinPath(uninstallerPath, dir, "\\") &&
      uninstallerPath.append(kManifest.uninstallerFileName) && IsFileThere(uninstallerPath);
  const bool clientThere = clientOk && IsFileThere(client);

  const wchar_t* u = uninstallKey.c_str();
  if (uninstallerThere) {
    SetRegistryString("HKLM", u, L"DisplayName", displayName.c_str());
    SetNarrowValue(u, L"InstallLocation", location, locationOk);
    SetNarrowValue(u, L"UninstallString", uninstaller, uninstallerOk);
    SetNarrowValue(u, L"QuietUninstallString", quiet, quietOk);
    if (clientThere) SetNarrowValue(u, L"DisplayIcon", client, clientOk);
  }
  if (clientThere) SetNarrowValue(kMakerKey, L"path", client, clientOk);
  if (uninstallerThere) {
    SetRegistryString("HKLM", u, L"Publisher", kManifest.publisher);
    SetRegistryString("HKLM", u, L"URLInfoAbout", kManifest.vendorSiteAddress);
    SetRegistryString("HKLM", u, L"URLUpdateInfo", kManifest.vendorSiteAddress);
    SetRegistryString("HKLM", u, L"HelpLink", kManifest.vendorSiteAddress);
  }
  // Without autorun a Run value from an earlier install is left as it is, not removed.
  if (!autorun || !clientThere) return;
  SetNarrowValue(kRunKey, L"drovan", runValue, clientOk && runOk);
}

// Creating kMakerKey also creates this parent key, so after WriteRegistration has stored the
// client path the answer no longer tells of an earlier install. A key that cannot be opened for
// reading counts as absent.
bool MakerKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMakerRootKey, 0, KEY_READ | kRegView, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

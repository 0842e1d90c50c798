#include "engine/steps/registry.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "base/text.h"
#include "engine/install_log.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_dir/path_logic.h"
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

// What this run wrote, for taking back when the directory changed under it: each
// value by its key and name and the text written, and whether its key was new.
struct WrittenValue {
  HKEY root;
  RegistryKeyPath subKey;
  const wchar_t* name;  // the step's own literal
  PathW data;
  bool keyMade;
};
struct WrittenValues {
  static constexpr int kCapacity = 16;  // the registration writes 11
  WrittenValue value[kCapacity];
  int count;
};
WrittenValues written;  // one install per process

void RecordWritten(HKEY root, const wchar_t* subKey, const wchar_t* name, const wchar_t* data,
                   bool keyMade) {
  if (written.count >= WrittenValues::kCapacity) return;
  WrittenValue& value = written.value[written.count];
  value.root = root;
  value.name = name;
  value.keyMade = keyMade;
  // A text that does not fit was not written by this step either (it writes
  // nothing cut): nothing to record.
  if (value.subKey.assign(subKey) && value.data.assign(data)) ++written.count;
}

// The value still holds the text written: a later writer's text stays.
bool HoldsWritten(HKEY key, const WrittenValue& value) {
  wchar_t now[PathW::kCapacity + 1] = L"";  // API out-buffer
  DWORD type = 0, size = sizeof(now) - sizeof(wchar_t);
  if (RegQueryValueExW(key, value.name, nullptr, &type, reinterpret_cast<BYTE*>(now), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  now[size / sizeof(wchar_t)] = 0;
  return std::wcscmp(now, value.data.c_str()) == 0;
}

// A key this run made, left without values or subkeys, goes too.
void DeleteKeyIfEmpty(HKEY root, const wchar_t* subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ | kRegView, &key) != ERROR_SUCCESS) return;
  DWORD subKeys = 1, values = 1;
  const bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                      &values, nullptr, nullptr, nullptr, nullptr) ==
                         ERROR_SUCCESS &&
                     subKeys == 0 && values == 0;
  RegCloseKey(key);
  if (empty && RegDeleteKeyExW(root, subKey, kRegView, 0) != ERROR_SUCCESS) {
    // Opened by another program meanwhile, or written to: it stays.
  }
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
  DWORD disposition = 0;
  LONG status = RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_SET_VALUE | kRegView, nullptr,
                                &key, &disposition);
  if (status != ERROR_SUCCESS) {
    key = nullptr;
    log.Write(LogLine::kCreateKeyError, status);
  } else {
    size_t length = std::wcslen(data);
    status = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>((length + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) log.Write(LogLine::kSetKeyError, status);
    if (status == ERROR_SUCCESS)
      RecordWritten(root, subKey, valueName, data, disposition == REG_CREATED_NEW_KEY);
  }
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

void TakeBackRegistration() {
  for (int i = written.count - 1; i >= 0; --i) {
    const WrittenValue& value = written.value[i];
    HKEY key = nullptr;
    if (RegOpenKeyExW(value.root, value.subKey.c_str(), 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE | kRegView, &key) != ERROR_SUCCESS)
      continue;
    if (HoldsWritten(key, value) && RegDeleteValueW(key, value.name) != ERROR_SUCCESS) {
      // Denied meanwhile: the value stays, as a later writer's would.
    }
    RegCloseKey(key);
  }
  for (int i = written.count - 1; i >= 0; --i)
    if (written.value[i].keyMade) DeleteKeyIfEmpty(written.value[i].root, written.value[i].subKey.c_str());
  written.count = 0;
}

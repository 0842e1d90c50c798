#include "engine/earlier/earlier_install.h"

#include <windows.h>

#include "base/text.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/earlier/header_record.h"
#include "engine/install_dir/path_logic.h"
#include "engine/registry_read.h"
#include "manifest/manifest.h"

namespace {

// The registered location of this product (the Uninstall entry's InstallLocation,
// or the folder of the maker key's client path) is dir.
bool IsRegisteredInstallDir(const wchar_t* dir) {
  RegistryKeyPath uninstallKey;
  PathW value;
  if (ProductUninstallKeyPath(uninstallKey) &&
      ReadMachineString(uninstallKey.c_str(), L"InstallLocation", value) &&
      IsSameDir(value.c_str(), dir))
    return true;
  // The maker key names the client: its folder is the install directory.
  if (!ReadMachineString(kMakerKey, L"path", value)) return false;
  size_t n = value.length();
  while (n > 0 && value[n - 1] != L'\\' && value[n - 1] != L'/') --n;
  if (n == 0) return false;
  value.truncate(n - 1);
  return IsSameDir(value.c_str(), dir);
}

// A plain file (no folder, no link) at dir\name; handle open for reading.
HANDLE OpenPlainFile(const wchar_t* dir, const char* name) {
  PathW path, wideName;
  if (!GbkToWide(name, wideName) || !path.assign(dir) ||
      !(path.last() == L'\\' || path.append(L'\\')) || !path.append(wideName))
    return INVALID_HANDLE_VALUE;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      InspectEntry(path.c_str()) != EntryKind::kPlain)
    return INVALID_HANDLE_VALUE;
  return fileio::Open(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

// The header of the plain file dir\name and the file's size (0 when shorter than
// a header or unreadable).
bool ReadHeader(const wchar_t* dir, const char* name, char (&header)[kHeaderSize], size_t& size) {
  size = 0;
  HANDLE file = OpenPlainFile(dir, name);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  LARGE_INTEGER fileSize = {};
  bool read = fileio::Read(file, header, kHeaderSize, &got, nullptr) && GetFileSizeEx(file, &fileSize);
  CloseHandle(file);
  if (!read || fileSize.QuadPart > 0x7fffffff) return false;
  size = got == kHeaderSize ? static_cast<size_t>(fileSize.QuadPart) : 0;
  return true;
}

bool HasOwnUninstallData(const wchar_t* dir) {
  char header[kHeaderSize] = {};  // the on-disk header
  size_t size = 0;
  FixedStr<kHeaderRecord1Size + 1> linkName;
  if (!ReadHeader(dir, "uninstall.dat", header, size) ||
      !linkName.assign(kManifest.shortcutName) || !linkName.append(".lnk"))
    return false;
  return IsOwnUninstallData(header, size, linkName.c_str(), kManifest.displayName);
}

// An Inno Setup build of this product left its uninstall log.
bool HasOwnInnoLog(const wchar_t* dir) {
  char header[kHeaderSize] = {};  // the on-disk header
  size_t size = 0;
  return ReadHeader(dir, "unins000.dat", header, size) &&
         IsProductInnoLog(header, size, kManifest.displayName);
}

}  // namespace

bool HoldsEarlierInstall(const wchar_t* dir) {
  for (const char* const* name = kManifest.previousInstallMarkers; *name; ++name) {
    HANDLE file = OpenPlainFile(dir, *name);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
  }
  return HasOwnUninstallData(dir) || HasOwnInnoLog(dir) || IsRegisteredInstallDir(dir);
}

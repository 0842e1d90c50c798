/*
 * Decides whether a directory holds an earlier install by trying signs in turn: a marker file, the
 * header of the uninstall data, then the registry. Files are opened through one helper that turns
 * away folders and links; its caller must close the handle.
 */
#include "engine/earlier_install.h"

#include <windows.h>

#include "base/text.h"
#include "engine/file_ops.h"
#include "engine/header_record.h"
#include "engine/install_dirs.h"
#include "manifest/manifest.h"

namespace {

// A plain file (no folder, no link) at dir\name; handle open for reading.
HANDLE OpenPlainFile(const wchar_t* dir, const char* name) {
  PathW path, wideName;
  if (!GbkToWide(name, wideName) || !path.assign(dir) ||
      !(path.last() == L'\\' || path.append(L'\\')) || !path.append(wideName))
    return INVALID_HANDLE_VALUE;
  DWORD attributes = GetFileAttributesW(path.c_str());
  // Folders are ruled out by attribute because InspectEntry reports an ordinary folder as kPlain
  // too.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      InspectEntry(path.c_str()) != EntryKind::kPlain)
    return INVALID_HANDLE_VALUE;
  // Full sharing lets the open succeed while another program has the file open for writing or
  // deletion.
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool HasOwnUninstallData(const wchar_t* dir) {
  HANDLE file = OpenPlainFile(dir, "uninstall.dat");
  if (file == INVALID_HANDLE_VALUE) return false;
  char header[kHeaderSize] = {};  // the on-disk header
  DWORD got = 0;
  LARGE_INTEGER size = {};
  bool read = ReadFile(file, header, sizeof(header), &got, nullptr) && GetFileSizeEx(file, &size);
  CloseHandle(file);
  FixedStr<kHeaderRecord1Size + 1> linkName;
  if (!read || size.QuadPart > 0x7fffffff || !linkName.assign(kManifest.shortcutName) ||
      !linkName.append(".lnk"))
    return false;
  // ReadFile also succeeds on a short file, so a 100-byte one is passed on as size 0, which
  // IsOwnUninstallData refuses.
  return IsOwnUninstallData(header, got == sizeof(header) ? static_cast<size_t>(size.QuadPart) : 0,
                            linkName.c_str(), kManifest.displayName);
}

}  // namespace

bool HoldsEarlierInstall(const wchar_t* dir) {
  // The marker list ends with a null pointer. A marker counts by being openable; its content is
  // not read.
  for (const char* const* name = kManifest.previousInstallMarkers; *name; ++name) {
    HANDLE file = OpenPlainFile(dir, *name);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
  }
  return HasOwnUninstallData(dir) || IsRegisteredInstallDir(dir);
}

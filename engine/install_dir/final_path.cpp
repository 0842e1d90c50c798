#include "engine/install_dir/final_path.h"

#include <windows.h>

#include "base/text.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/registry_read.h"

namespace {

HANDLE OpenFollowing(const wchar_t* path) {
  return fileio::Open(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS);
}

// True when real, or one of its existing folders, is the Windows directory
// itself, compared by what the file system knows them as (volume and file
// index), not by name: a drive letter mapped onto a folder names the folders
// below it by that letter.
bool IsWindowsDirOrBelow(const PathW& real, const char* windowsDir) {
  PathW windowsW;
  if (!windowsDir || !*windowsDir || !GbkToWide(windowsDir, windowsW)) return false;
  HANDLE windows = OpenFollowing(windowsW.c_str());
  if (windows == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION target = {};
  bool found = false;
  if (GetFileInformationByHandle(windows, &target)) {
    const size_t root = RootLength(real.c_str());
    for (size_t k = root; k <= real.length() && !found; ++k) {
      // The root, each folder on the way, the directory itself.
      if (k != root && k < real.length() && !IsSeparatorW(real[k])) continue;
      PathW prefix;
      if (!prefix.assign(real.c_str(), k)) break;
      HANDLE folder = OpenFollowing(prefix.c_str());
      if (folder == INVALID_HANDLE_VALUE) break;  // the rest does not exist yet
      BY_HANDLE_FILE_INFORMATION info = {};
      found = GetFileInformationByHandle(folder, &info) &&
              info.dwVolumeSerialNumber == target.dwVolumeSerialNumber &&
              info.nFileIndexHigh == target.nFileIndexHigh && info.nFileIndexLow == target.nFileIndexLow;
      CloseHandle(folder);
    }
  }
  CloseHandle(windows);
  return found;
}

// Volume and file index of the directory path leads to, every link followed.
bool DirectoryIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = OpenFollowing(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(handle, &info) != FALSE &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(handle);
  return ok;
}

// A directory that is itself a link is installed into only when an
// administrator's record says an install of this product lives where it leads:
// the InstallLocation of its Uninstall entry under HKEY_LOCAL_MACHINE, which only
// administrators can write, is that same directory (volume and file index, not
// text). Files in a folder (a client, uninstall data) prove nothing: any user who
// may add a file to a shared folder could plant them and have the elevated
// installer clean up and overwrite another program's files through the link.
// The registered place must itself be a directory, not a link: the link being
// judged, or another a user made, would otherwise lead the registered text to
// wherever the user pointed it, and prove nothing.
bool RegisteredDirectoryIdentity(const wchar_t* location, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = fileio::Open(location, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(handle, &info) != FALSE &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                  !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                  IsEntryItself(handle, location);
  CloseHandle(handle);
  return ok;
}

bool LeadsToRegisteredInstall(const PathW& real) {
  RegistryKeyPath key;
  PathW location;
  BY_HANDLE_FILE_INFORMATION target = {}, registered = {};
  return ProductUninstallKeyPath(key) &&
         ReadMachineString(key.c_str(), L"InstallLocation", location) &&
         DirectoryIdentity(real.c_str(), target) &&
         RegisteredDirectoryIdentity(location.c_str(), registered) &&
         target.dwVolumeSerialNumber == registered.dwVolumeSerialNumber &&
         target.nFileIndexHigh == registered.nFileIndexHigh &&
         target.nFileIndexLow == registered.nFileIndexLow;
}

}  // namespace

bool FinalPathOf(const wchar_t* path, PathW& real) {
  real.clear();
  PathW existing;
  if (!path || !existing.assign(path)) return false;
  const size_t root = RootLength(path);
  for (;;) {
    // Following every link: the answer is where a file call on the path lands.
    HANDLE handle = OpenFollowing(existing.c_str());
    if (handle != INVALID_HANDLE_VALUE) {
      bool ok = HandleFinalPath(handle, real);
      CloseHandle(handle);
      if (!ok) return false;
      break;
    }
    DWORD error = GetLastError();
    if (existing.length() <= root) {
      // Not even the drive or share exists: nothing leads anywhere else, the
      // text is all there is to judge.
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
          error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME)
        return real.assign(path);
      return false;
    }
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    // One component less; "C:\" keeps its separator ("C:" alone names the
    // drive's current directory).
    size_t n = existing.length();
    while (n > root && !IsSeparatorW(existing[n - 1])) --n;
    existing.truncate(n > root ? n - 1 : root);
  }
  const wchar_t* tail = path + existing.length();
  while (IsSeparatorW(*tail)) ++tail;
  if (!*tail) return true;
  return (IsSeparatorW(real.last()) || real.append(L'\\')) && real.append(tail);
}

WindowsPlace PlaceInWindowsDir(const wchar_t* path) {
  PathW real, windows, temp;
  wchar_t windowsW[PathW::kCapacity] = L"";  // API out-buffer
  UINT n = GetSystemWindowsDirectoryW(windowsW, static_cast<UINT>(PathW::kCapacity));
  if (n == 0 || n >= PathW::kCapacity || !windows.assign(windowsW) ||
      !temp.assign(windows) || !temp.append(L"\\Temp") || !FinalPathOf(path, real))
    return WindowsPlace::kOutside;
  BY_HANDLE_FILE_INFORMATION windowsId = {}, tempId = {};
  const bool haveWindows = DirectoryIdentity(windows.c_str(), windowsId);
  const bool haveTemp = DirectoryIdentity(temp.c_str(), tempId);
  if (!haveWindows) return WindowsPlace::kOutside;
  auto same = [](const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  };
  // From the root down: the Windows directory, then perhaps its Temp folder.
  WindowsPlace place = WindowsPlace::kOutside;
  const size_t root = RootLength(real.c_str());
  for (size_t k = root; k <= real.length(); ++k) {
    if (k != root && k < real.length() && !IsSeparatorW(real[k])) continue;
    PathW prefix;
    BY_HANDLE_FILE_INFORMATION id = {};
    if (!prefix.assign(real.c_str(), k) || !DirectoryIdentity(prefix.c_str(), id)) break;
    if (same(id, windowsId)) place = WindowsPlace::kInside;
    if (place == WindowsPlace::kInside && haveTemp && same(id, tempId)) return WindowsPlace::kTemp;
  }
  return place;
}

InstallDirVerdict JudgeWhereItLeads(const wchar_t* full, const char* windowsDir) {
  PathW real;
  // Where the path leads cannot be told: no install there.
  if (!FinalPathOf(full, real)) return InstallDirVerdict::kLinkElsewhere;
  PathA realNarrow;
  switch (WideToGbk(real.c_str(), realNarrow)) {
    case WideToGbkResult::kOk: break;
    case WideToGbkResult::kTooLong: return InstallDirVerdict::kTooLong;
    case WideToGbkResult::kUnrepresentable: return InstallDirVerdict::kNotRepresentable;
  }
  InstallDirVerdict verdict = JudgeInstallDir(realNarrow.c_str(), realNarrow.c_str(), windowsDir);
  if (verdict != InstallDirVerdict::kAllowed) return verdict;
  if (IsWindowsDirOrBelow(real, windowsDir)) return InstallDirVerdict::kWindowsDir;
  switch (InspectEntry(full)) {
    case EntryKind::kMissing:
    case EntryKind::kPlain: return InstallDirVerdict::kAllowed;
    case EntryKind::kLink:
    case EntryKind::kUnknown: break;
  }
  return LeadsToRegisteredInstall(real) ? InstallDirVerdict::kAllowed
                                        : InstallDirVerdict::kLinkElsewhere;
}

#include "engine/install_dir/judged_dir.h"

#include <cwchar>

#include "engine/file_calls.h"

namespace {

constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Listing access takes part in sharing, and deleting is not shared: on Windows
// nobody renames, moves or deletes the held directory while it is held.
HANDLE OpenHeld(const wchar_t* path, DWORD flags) {
  return fileio::Open(path, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | flags);
}

bool IsDirectoryHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

JudgedDir::~JudgedDir() {
  if (held()) CloseHandle(handle_);
}

bool JudgedDir::Take(HANDLE handle) {
  FileIdentity identity = {};
  if (!IsDirectoryHandle(handle) || !IdentifyFile(handle, identity)) {
    CloseHandle(handle);
    changed_ = true;
    return false;
  }
  handle_ = handle;
  identity_ = identity;
  identity_.size = 0;  // a directory's size says nothing about which one it is
  return true;
}

bool JudgedDir::HoldExisting(const wchar_t* dir) {
  if (held() || changed_ || !path_.assign(dir)) return held();
  HANDLE handle = OpenHeld(dir, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A file standing at the directory's name is no directory to hold: the steps
  // find that they cannot write below it.
  if (!IsDirectoryHandle(handle)) {
    CloseHandle(handle);
    return false;
  }
  return Take(handle);
}

bool JudgedDir::HoldBelow(HANDLE root, const wchar_t* dir, size_t start, bool make,
                          MadeChain* made) {
  if (held() || changed_) return held();
  size_t end = dir ? std::wcslen(dir) : 0;
  while (end > start && (dir[end - 1] == L'\\' || dir[end - 1] == L'/')) --end;
  if (!dir || !path_.assign(dir) || end < start) {
    changed_ = true;
    return false;
  }
  HANDLE handle = OpenFolderChain(root, dir, start, end, make, made);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_CANT_ACCESS_FILE) changed_ = true;
    return false;
  }
  return Take(handle);
}

bool JudgedDir::Still() {
  if (changed_) return false;
  if (!held()) return true;
  HANDLE now = fileio::Open(path_.c_str(), FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS);
  FileIdentity identity = {};
  const bool same = now != INVALID_HANDLE_VALUE && IdentifyFile(now, identity) &&
                    (identity.size = 0, SameIdentity(identity, identity_));
  if (now != INVALID_HANDLE_VALUE) CloseHandle(now);
  if (!same) changed_ = true;
  return same;
}

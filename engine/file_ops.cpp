#include "engine/file_ops.h"

#include "base/fixed_str.h"
#include "engine/install_log.h"

bool WriteResourceToFile(WORD id, const wchar_t* type, const wchar_t* path) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!found) {
    // A payload file stored without resource is an empty file.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return true;
  }
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(nullptr, found);
  if (!bytes) return false;
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One write straight from the mapped image, no copy.
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok != FALSE;
}

namespace {

bool IsDirectory(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates each prefix of path that ends just before a `separator`.
bool CreatePrefixes(const wchar_t* path, wchar_t separator, bool logFailures) {
  for (size_t k = 0; path[k]; ++k) {
    if (path[k] != separator || k == 0) continue;
    PathW prefix;
    if (!prefix.assign(path, k < 259 ? k : 259)) return false;
    // A drive prefix such as "C:" counts as existing.
    if (k == 2 && prefix[1] == L':') continue;
    if (IsDirectory(prefix.c_str())) continue;
    if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
      DWORD error = GetLastError();
      if (logFailures) AppendInstallLog(prefix.c_str(), static_cast<long>(error));
      return false;
    }
  }
  return true;
}

}  // namespace

bool CreateDirectoryChain(const wchar_t* path) {
  if (!path) return false;
  return CreatePrefixes(path, L'/', true) && CreatePrefixes(path, L'\\', false);
}

void DeleteDirectoryTree(const wchar_t* path) {
  PathW base;
  bool fits = base.assign(path) && (base.last() == L'/' || base.append(L'/'));
  PathW pattern;
  if (fits && pattern.assign(base) && pattern.append(L"*.*")) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const wchar_t* name = entry.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        PathW child;
        // An entry whose full path does not fit is left alone (and so is its
        // directory); a cut path could name a different file.
        if (!child.assign(base) || !child.append(name)) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          DeleteDirectoryTree(child.c_str());
        else
          DeleteFileW(child.c_str());
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
  }
  // The directory can't be removed while it is the current one. "C:" alone
  // would name drive C's remembered current directory, which may be this very
  // directory; the root of drive C never lies inside a tree being removed.
  SetCurrentDirectoryW(L"C:\\");
  RemoveDirectoryW(path);
}

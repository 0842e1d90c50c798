#include "engine/file_ops.h"

#include "base/fixed_str.h"
#include "engine/file_calls.h"
#include "engine/nt_calls.h"
#include "engine/image_source.h"
#include "engine/install_log.h"
#include "engine/install_dir/path_logic.h"

#include <cwchar>

namespace {

// Removes what stands at path so that the new file is a new entry: writing
// through an existing hard link or symbolic link would change the file it
// points to (a user's document, a file of another program). False, with the
// error kept, when something stands there and cannot be removed (read-only,
// held open, a directory, a link this system cannot remove by itself).
bool ClearEntry(const wchar_t* path) {
  // A directory standing where a file belongs is somebody's folder: kept.
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (DeleteEntry(path)) return true;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// DELETE access: a file that could not be written whole is deleted through its
// own handle (a cut program or uninstall data is worse than none).
HANDLE CreateOnly(const wchar_t* path) {
  return fileio::Open(path, GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

// A plain file (no folder, no link: judged by where its handle leads, since
// Wine 8 shows a symbolic link as a plain file) stands at path. A read-only one
// is kept as it is: whoever made it so did not want it replaced.
bool IsPlainFile(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                         FILE_ATTRIBUTE_READONLY)) &&
         InspectEntry(path) == EntryKind::kPlain;
}

// A plain file another program holds open while allowing deletion (an indexer,
// a scanner) can be deleted, but its name stays taken until that program lets
// go: deleting it first would leave neither the old file nor the new one. It is
// renamed aside in its folder instead, the new file is created, and only then is
// the old one deleted (one still in use stays for the install's sweep of the
// aside names, see RemoveAsideFiles in engine/worker.cpp); if the new file cannot
// be created, the old one goes back to its name.
HANDLE ReplacePlainFile(const wchar_t* path) {
  PathW aside;
  for (unsigned n = GetTickCount() & 0xFFFF, tries = 0; tries < 8; ++n, ++tries) {
    wchar_t suffix[16];  // ".dvold" and at most five digits
    _snwprintf(suffix, 15, L"%ls%u", kAsideSuffix, n & 0xFFFF);
    suffix[15] = 0;
    if (!aside.assign(path) || !aside.append(suffix)) return INVALID_HANDLE_VALUE;
    if (fileio::Move(path, aside.c_str(), 0)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
      return INVALID_HANDLE_VALUE;
    aside.clear();
  }
  if (aside.empty()) return INVALID_HANDLE_VALUE;
  fileio::Checkpoint(fileio::Point::kReplaceAside);
  HANDLE file = CreateOnly(path);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    fileio::Move(aside.c_str(), path, 0);  // the old file back; failing, it keeps its aside name
    SetLastError(error);
    return file;
  }
  if (!DeleteEntry(aside.c_str())) {
    // In use (a running program, a mapped library): left for the sweep.
  }
  return file;
}

}  // namespace

// A new file at path, never an existing one. Where nothing stands yet (every file of
// a first install) creating it is all there is to do; otherwise what stands there is
// removed first. A second installer writing the same folder can put its file there
// between the removal and the creation: one more try, then the refusal stands.
HANDLE CreateNewFile(const wchar_t* path) {
  HANDLE file = CreateOnly(path);
  if (file != INVALID_HANDLE_VALUE) return file;
  if (GetLastError() == ERROR_FILE_EXISTS && IsPlainFile(path)) {
    file = ReplacePlainFile(path);
    if (file != INVALID_HANDLE_VALUE) return file;
    // Held without sharing deletion: its error stands.
    const DWORD error = GetLastError();
    if (IsPlainFile(path)) {
      SetLastError(error);
      return file;
    }
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!ClearEntry(path)) return INVALID_HANDLE_VALUE;
    file = CreateOnly(path);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

namespace {

constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

bool IdentifyFile(HANDLE file, FileIdentity& out) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file, &info)) return false;
  out.volume = info.dwVolumeSerialNumber;
  out.indexHigh = info.nFileIndexHigh;
  out.indexLow = info.nFileIndexLow;
  out.size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

bool IdentifyFileOn(HANDLE file, DWORD volume, FileIdentity& out) {
  ULONGLONG index = 0;
  LARGE_INTEGER size = {};
  if (!nt::FileIndex(file, index) || !GetFileSizeEx(file, &size)) return false;
  out.volume = volume;
  out.indexHigh = static_cast<DWORD>(index >> 32);
  out.indexLow = static_cast<DWORD>(index);
  out.size = static_cast<ULONGLONG>(size.QuadPart);
  return true;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow &&
         a.size == b.size;
}

bool IsFileStill(const wchar_t* path, const FileIdentity& expected) {
  HANDLE file = fileio::Open(path, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return false;
  FileIdentity now = {};
  bool same = IdentifyFile(file, now) && SameIdentity(now, expected);
  CloseHandle(file);
  return same;
}

bool WriteResourceInto(HANDLE file, WORD id, const wchar_t* type, FileIdentity* written,
                       const DWORD* volume) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  // A payload file stored without resource is an empty file.
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(nullptr, found) : 0;
  bool ok = (!found || bytes) && (!found || WriteImageBytes(file, bytes, size)) &&
            (!written || (volume ? IdentifyFileOn(file, *volume, *written)
                                 : IdentifyFile(file, *written)));
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!ok) {
    // A cut file is no payload file: a registry value or link that names it
    // would name a program that cannot run. It goes, through its own handle.
    if (error == ERROR_SUCCESS) error = ERROR_RESOURCE_DATA_NOT_FOUND;
    fileio::DeleteOnClose(file);
  }
  CloseHandle(file);
  SetLastError(error);  // the caller logs why the file is incomplete
  return ok;
}

namespace {

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsDirectory(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates each prefix of path that ends just before a `separator`.
bool CreatePrefixes(const wchar_t* path, wchar_t separator, bool logFailures) {
  const size_t root = RootLength(path);
  for (size_t k = 0; path[k]; ++k) {
    if (path[k] != separator || k == 0) continue;
    PathW prefix;
    if (!prefix.assign(path, k < 259 ? k : 259)) return false;
    // The root counts as existing: a drive prefix such as "C:", and a share's
    // "\\server" and "\\server\share", which no file call creates or lists as a
    // folder.
    if (k <= root) continue;
    if (IsDirectory(prefix.c_str())) continue;
    if (!fileio::MakeDirectory(prefix.c_str())) {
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

bool HandleFinalPath(HANDLE handle, PathW& out) {
  out.clear();
  wchar_t buffer[PathW::kCapacity + 8] = L"";  // API out-buffer: the prefix comes on top
  DWORD n = GetFinalPathNameByHandleW(handle, buffer, static_cast<DWORD>(PathW::kCapacity + 8),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= PathW::kCapacity + 8) return false;
  if (std::wcsncmp(buffer, L"\\\\?\\UNC\\", 8) == 0)
    return out.assign(L"\\\\") && out.append(buffer + 8);
  return out.assign(std::wcsncmp(buffer, L"\\\\?\\", 4) == 0 ? buffer + 4 : buffer);
}

namespace {

HANDLE OpenEntryItself(const wchar_t* path, DWORD access) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not what it points to;
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened.
  return fileio::Open(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
}

// The name the folder's listing gives the entry at `path`: the long name for an
// 8.3 name typed, the letter case the file system keeps for any other spelling
// it folds. A link is listed under its own name, never the name it leads to. The
// typed name when the folder cannot be listed.
bool ListedName(const wchar_t* path, const wchar_t* typed, size_t typedLength, PathW& name) {
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW(path, &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    if (found.cFileName[0] && name.assign(found.cFileName)) return true;
  }
  return name.assign(typed, typedLength);
}

// Where an entry of path's folder named like path's last component really is:
// the folder's own final path, "\" and the entry's name as the folder lists it.
bool ExpectedFinalPath(const wchar_t* path, PathW& expected) {
  size_t n = std::wcslen(path);
  while (n > 0 && (path[n - 1] == L'/' || path[n - 1] == L'\\')) --n;
  size_t leaf = n;
  while (leaf > 0 && path[leaf - 1] != L'/' && path[leaf - 1] != L'\\') --leaf;
  if (leaf == 0 || leaf == n) return false;
  PathW folder, entry, name;
  if (!folder.assign(path, leaf) || !entry.assign(path, n) ||
      !ListedName(entry.c_str(), path + leaf, n - leaf, name))
    return false;
  HANDLE handle = fileio::Open(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = HandleFinalPath(handle, expected);
  CloseHandle(handle);
  return ok && (expected.last() == L'\\' || expected.append(L'\\')) && expected.append(name);
}

bool SamePlace(const PathW& a, const PathW& b) {
  return IsPathInside(a.c_str(), b.c_str()) && IsPathInside(b.c_str(), a.c_str());
}

}  // namespace

// A link opened by a system that follows it anyway answers with the target's
// path and so is never taken for the entry.
bool IsEntryItself(HANDLE handle, const wchar_t* path) {
  PathW final, expected;
  return HandleFinalPath(handle, final) && ExpectedFinalPath(path, expected) &&
         SamePlace(final, expected);
}

namespace {

// The entry's handle leads where `folder`'s listing of `name` says it stands.
bool AtItsPlaceBelow(HANDLE entry, HANDLE folder, const wchar_t* name) {
  PathW final, expected, listed;
  if (!HandleFinalPath(entry, final) || !HandleFinalPath(folder, expected) ||
      !(expected.last() == L'\\' || expected.append(L'\\')))
    return false;
  PathW entryPath;
  const size_t folderLength = expected.length();
  if (!entryPath.assign(expected) || !entryPath.append(name) ||
      !ListedName(entryPath.c_str(), name, std::wcslen(name), listed))
    return false;
  expected.truncate(folderLength);
  return expected.append(listed) && SamePlace(final, expected);
}

// Whether the open entry is a link itself: its attributes alone (GetFileInformationByHandle
// would ask the volume too, as dear as writing a small file).
bool IsReparsePointHandle(HANDLE entry, bool& link) {
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof(basic))) return false;
  link = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return true;
}

}  // namespace

bool IsEntryBelow(HANDLE entry, HANDLE folder, const wchar_t* name) {
  bool link = true;
  return IsReparsePointHandle(entry, link) && !link && AtItsPlaceBelow(entry, folder, name);
}

bool IsLinkBelow(HANDLE entry, HANDLE folder, const wchar_t* name) {
  bool link = false;
  return IsReparsePointHandle(entry, link) && link && AtItsPlaceBelow(entry, folder, name);
}

HANDLE OpenFolderChain(HANDLE root, const wchar_t* path, size_t start, size_t end, bool make,
                       MadeChain* made) {
  HANDLE current = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), root, GetCurrentProcess(), &current, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  size_t from = start;
  for (size_t k = start; k <= end; ++k) {
    if (k < end && path[k] != L'/' && path[k] != L'\\') continue;
    if (k == from) {  // no folder ends here (a separator after the root or another)
      ++from;
      continue;
    }
    PathW name;
    bool created = false;
    HANDLE next = INVALID_HANDLE_VALUE;
    if (name.assign(path + from, k - from))
      next = fileio::OpenBelow(current, name.c_str(),
                               FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                               k == end ? FILE_SHARE_READ | FILE_SHARE_WRITE : kAllSharing,
                               make ? nt::kOpenOrCreate : nt::kOpen,
                               nt::kDirectory | nt::kLinkItself, &created);
    const DWORD error = next == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    const bool own = next != INVALID_HANDLE_VALUE && IsEntryBelow(next, current, name.c_str());
    CloseHandle(current);
    if (!own) {
      if (next != INVALID_HANDLE_VALUE) CloseHandle(next);
      SetLastError(next != INVALID_HANDLE_VALUE ? ERROR_CANT_ACCESS_FILE : error);
      return INVALID_HANDLE_VALUE;
    }
    if (created && made && made->count < MadeChain::kCapacity &&
        IdentifyFile(next, made->identity[made->count]))
      made->end[made->count++] = k;
    current = next;
    from = k + 1;
  }
  return current;
}

EntryKind InspectEntry(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::kMissing
                                                                          : EntryKind::kUnknown;
  }
  if (IsReparsePoint(attributes)) return EntryKind::kLink;
  HANDLE handle = OpenEntryItself(path, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return EntryKind::kUnknown;
  bool itself = IsEntryItself(handle, path);
  CloseHandle(handle);
  return itself ? EntryKind::kPlain : EntryKind::kLink;
}

namespace {

// Deleting through a handle that reached another file (a link followed) would
// delete that file: refused.
bool DeleteEntryItself(const wchar_t* path) {
  HANDLE handle = OpenEntryItself(path, DELETE | FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool deleted = false;
  DWORD error = ERROR_CANT_ACCESS_FILE;
  if (IsEntryItself(handle, path)) {
    fileio::Checkpoint(fileio::Point::kDeleteChecked);
    deleted = fileio::DeleteOnClose(handle);
    error = deleted ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(handle);
  SetLastError(error);
  return deleted;
}

}  // namespace

bool DeleteEntry(const wchar_t* path) { return DeleteEntryItself(path); }

namespace {

// Walks the existing folders of path after its first `start` characters. True
// when none of them is a link or cannot be looked at; the walk ends at the first
// folder that does not exist yet.
bool NoLinkBelow(const wchar_t* path, size_t start) {
  for (size_t k = start; path[k]; ++k) {
    if ((path[k] != L'/' && path[k] != L'\\') || k <= start) continue;
    PathW prefix;
    if (!prefix.assign(path, k)) return false;
    switch (InspectEntry(prefix.c_str())) {
      case EntryKind::kMissing: return true;
      case EntryKind::kPlain: break;
      case EntryKind::kUnknown: return false;
      case EntryKind::kLink: return false;
    }
  }
  return true;
}

}  // namespace

bool CrossesLinkBelow(const wchar_t* path, size_t start) { return !NoLinkBelow(path, start); }

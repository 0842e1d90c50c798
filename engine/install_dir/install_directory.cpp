#include "engine/install_dir/install_directory.h"

#include <cwchar>

#include "base/text.h"
#include "engine/file_calls.h"
#include "engine/install_dir/directory_pins.h"
#include "engine/install_dir/path_logic.h"
#include "engine/install_log.h"
#include "engine/nt_calls.h"
#include "engine/programs/held_file.h"

namespace {

constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kMaxTreeDepth = 32;

// Listing access takes part in sharing, and deleting is not shared: on Windows
// nobody renames, moves or deletes the held folder while it is held.
HANDLE OpenHeld(const wchar_t* path, DWORD flags) {
  return fileio::Open(path, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | flags);
}

bool IsDirectoryHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// DELETE access: a file that could not be written whole is deleted through its own
// handle (a cut program or uninstall data is worse than none).
HANDLE CreateOnlyBelow(HANDLE folder, const wchar_t* name) {
  return fileio::OpenBelow(folder, name, GENERIC_WRITE | DELETE, 0, nt::kCreate,
                           nt::kNotDirectory | nt::kLinkItself, nullptr);
}

bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// The delete set on `entry` taken back.
void KeepEntry(HANDLE entry) {
  FILE_DISPOSITION_INFO keep = {FALSE};
  if (!fileio::SetInformation(entry, FileDispositionInfo, &keep, sizeof(keep))) {
    // Taking the delete back fails only for a handle without DELETE access, which
    // every handle deleted through here has.
  }
}

}  // namespace

// --- JudgedDir: a held folder and its question ------------------------------------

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
  // A file standing at the folder's name is no folder to hold: the steps find
  // that they cannot write below it.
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

// The plain file `old` of `folder`, standing at `name`, renamed aside through its
// own handle, the new file made below the folder, the old one then deleted
// through that same handle (one still in use stays for the install's sweep of the
// aside names); the old file goes back to its name when the new one cannot be made.
HANDLE JudgedDir::ReplaceBelow(HANDLE folder, const wchar_t* name, HANDLE old) {
  PathW aside;
  fileio::Checkpoint(fileio::Point::kReplaceChecked);
  bool renamed = false;
  for (unsigned n = GetTickCount() & 0xFFFF, tries = 0; tries < 8 && !renamed; ++n, ++tries) {
    wchar_t suffix[16];  // ".dvold" and at most five digits
    _snwprintf(suffix, 15, L"%ls%u", kAsideSuffix, n & 0xFFFF);
    suffix[15] = 0;
    if (!aside.assign(name) || !aside.append(suffix)) return INVALID_HANDLE_VALUE;
    // Where a system renames by the name the handle was opened with (Wine), a
    // folder above replaced since would send the rename elsewhere: asked at the
    // last moment.
    if (!Still()) {
      SetLastError(ERROR_CANT_ACCESS_FILE);
      return INVALID_HANDLE_VALUE;
    }
    renamed = fileio::RenameBelow(old, folder, aside.c_str());
    if (!renamed && !NameTaken(GetLastError())) return INVALID_HANDLE_VALUE;
  }
  if (!renamed) return INVALID_HANDLE_VALUE;
  fileio::Checkpoint(fileio::Point::kReplaceAside);
  HANDLE file = CreateOnlyBelow(folder, name);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!fileio::RenameBelow(old, folder, name)) {
      // The old file keeps its aside name; the failure to write is what is told.
    }
    SetLastError(error);
    return file;
  }
  if (!fileio::DeleteOnClose(old)) {
    // In use (a running program, a mapped library): never scheduled for deletion at
    // restart, which would go by name, as SYSTEM, through folders a user may have
    // replaced by then; the install's sweep takes it when it is free.
  }
  return file;
}

HANDLE JudgedDir::CreateFileBelow(HANDLE folder, const wchar_t* name, bool& created) {
  created = false;
  HANDLE file = CreateOnlyBelow(folder, name);
  if (file != INVALID_HANDLE_VALUE) {
    created = true;
    return file;
  }
  if (!NameTaken(GetLastError())) return INVALID_HANDLE_VALUE;
  HANDLE old = fileio::OpenBelow(folder, name, DELETE | FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpen,
                                 nt::kLinkItself, nullptr);
  const DWORD openError = old == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (old != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info = {};
    // A read-only file is kept as it is: whoever made it so did not want it replaced.
    const bool plain = GetFileInformationByHandle(old, &info) &&
                       !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) &&
                       IsEntryBelow(old, folder, name);
    if (plain) {
      file = ReplaceBelow(folder, name, old);
      const DWORD error = GetLastError();
      CloseHandle(old);
      SetLastError(error);
      return file;
    }
    CloseHandle(old);
  }
  // A link, a folder, a read-only file or one held without sharing its deletion,
  // once the folder is found still the judged one. A second installer writing the
  // same folder can put its file there between the removal and the creation: one
  // more try, then the refusal stands.
  if (!Still()) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD error = ClearBelow(folder, name, openError);
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    file = CreateOnlyBelow(folder, name);
    if (file != INVALID_HANDLE_VALUE || !NameTaken(GetLastError())) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// What stands at `name` in `folder` where a new file belongs, when it is no plain
// file that could be renamed aside: a link itself is removed through a handle
// opened below the folder without following it (this folder asked at the last
// moment); a folder (somebody's) and a read-only file (whoever made it so did not
// want it replaced) are kept, ERROR_ACCESS_DENIED; an entry reached elsewhere (a
// link the system followed: Wine 8) is left alone, ERROR_CANT_ACCESS_FILE; a plain
// file held without sharing its deletion keeps `heldError`. ERROR_SUCCESS when
// nothing stands there any more.
DWORD JudgedDir::ClearBelow(HANDLE folder, const wchar_t* name, DWORD heldError) {
  HANDLE entry = fileio::OpenBelow(folder, name, FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpen,
                                   nt::kLinkItself, nullptr);
  if (entry == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  FILE_BASIC_INFO basic = {};
  DWORD error = ERROR_SUCCESS;
  if (!GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof(basic))) {
    error = GetLastError();
  } else if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    CloseHandle(entry);
    entry = fileio::OpenBelow(folder, name, DELETE | FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpen,
                              nt::kLinkItself, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return ERROR_CANT_ACCESS_FILE;
    error = ERROR_CANT_ACCESS_FILE;
    if (IsLinkBelow(entry, folder, name)) {
      fileio::Checkpoint(fileio::Point::kDeleteChecked);
      if (DeleteOpened(entry)) error = ERROR_SUCCESS;
    }
  } else if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = ERROR_ACCESS_DENIED;
  } else if (!IsEntryBelow(entry, folder, name)) {
    error = ERROR_CANT_ACCESS_FILE;
  } else if (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) {
    error = ERROR_ACCESS_DENIED;
  } else {
    error = heldError != ERROR_SUCCESS ? heldError : ERROR_SHARING_VIOLATION;
  }
  CloseHandle(entry);  // a link set to go goes now
  return error;
}

bool JudgedDir::DeleteOpened(HANDLE entry) {
  if (!fileio::DeleteOnClose(entry)) return false;
  if (Still()) return true;
  KeepEntry(entry);
  return false;
}

// Everything below the open folder `dir`, listed through its handle.
void JudgedDir::DeleteChildren(HANDLE dir, int depth) {
  alignas(8) unsigned char listing[4096];
  bool restart = true;
  while (Still() &&
         GetFileInformationByHandleEx(dir, restart ? FileIdBothDirectoryRestartInfo
                                                   : FileIdBothDirectoryInfo,
                                      listing, sizeof(listing))) {
    restart = false;
    size_t at = 0;
    for (;;) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing + at);
      FixedWStr<256> name;
      const size_t length = record->FileNameLength / sizeof(wchar_t);
      const bool dots = (length == 1 && record->FileName[0] == L'.') ||
                        (length == 2 && record->FileName[0] == L'.' && record->FileName[1] == L'.');
      // A name that does not fit is left alone (and so is its folder).
      if (!dots && name.assign(record->FileName, length))
        DeleteEntryBelow(dir, name.c_str(), true, depth);
      if (record->NextEntryOffset == 0 || !Still()) break;
      at += record->NextEntryOffset;
      if (at >= sizeof(listing)) break;
    }
  }
}

void JudgedDir::DeleteEntryBelow(HANDLE folder, const wchar_t* name, bool tree, int depth) {
  if (!Still()) return;
  HANDLE entry = fileio::OpenBelow(folder, name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                   kAllSharing, nt::kOpen, nt::kLinkItself, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (GetFileInformationByHandle(entry, &info)) {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // The link itself, opened without following it: removed, never descended.
      fileio::Checkpoint(fileio::Point::kDeleteChecked);
      DeleteOpened(entry);
    } else if (IsEntryBelow(entry, folder, name)) {
      if (tree && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && depth < kMaxTreeDepth)
        DeleteChildren(entry, depth + 1);
      fileio::Checkpoint(fileio::Point::kDeleteChecked);
      DeleteOpened(entry);  // a folder that still holds something stays
    }
    // Otherwise reached elsewhere (a link the system followed): left alone.
  }
  CloseHandle(entry);
}

void JudgedDir::DeleteBelow(HANDLE folder, const wchar_t* name, bool tree) {
  DeleteEntryBelow(folder, name, tree, 0);
}

// --- InstallDirectory: the one door -----------------------------------------------

namespace {

// The length, in UTF-16 units, of the directory's part of every path the worker
// makes below it (a double-byte character is two bytes of the narrow form but one
// unit).
size_t WideBaseLength(const InstallDirs& dirs) {
  PathW wide;
  return GbkToWide(dirs.slashed.c_str(), wide) ? wide.length() : dirs.wide.length() + 1;
}

// The folders of path[0, end) that end after `start` and do not exist yet.
int MissingFolders(const PathW& path, size_t start, size_t end, PathW (&out)[16]) {
  int n = 0;
  for (size_t k = start; k <= end && n < 16; ++k) {
    if (k < end && path[k] != L'/' && path[k] != L'\\') continue;
    if (k == 0 || path[k - 1] == L'/' || path[k - 1] == L'\\' || path[k - 1] == L':') continue;
    PathW prefix;
    if (!prefix.assign(path.c_str(), k)) break;
    if (GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() != ERROR_ACCESS_DENIED && out[n].assign(prefix))
      ++n;
  }
  return n;
}

// path[start, end) walked down from the open folder `from` (which path[0, start)
// names) one folder at a time: for each folder, `step(parent, name, k)` gives its
// handle opened below its parent's, the folder's own entry (name null when it does
// not fit; k: where its name ends in path), or INVALID_HANDLE_VALUE with the error
// set. Each parent's handle is closed once its folder is had; `from` stays open.
template <typename Step>
HANDLE WalkFolders(HANDLE from, const PathW& path, size_t start, size_t end, Step step) {
  HANDLE current = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), from, GetCurrentProcess(), &current, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  size_t at = start;
  for (size_t k = start; k < end; ++k) {
    if (path[k] != L'/' && path[k] != L'\\') continue;
    if (k == at) {
      ++at;
      continue;
    }
    PathW name;
    const bool fits = name.assign(path.c_str() + at, k - at);
    HANDLE next = step(current, fits ? name.c_str() : nullptr, k);
    const DWORD error = GetLastError();
    CloseHandle(current);
    if (next == INVALID_HANDLE_VALUE) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    current = next;
    at = k + 1;
  }
  return current;
}

// The open folder `from` (which path[0, start) names) walked down to path[0, end)
// one folder at a time, each opened below its parent's handle and found to be its
// parent's own entry and not a link: a file is then made in it whatever the
// folders' names lead to meanwhile. Every folder shares everything (the take back
// of a made folder deletes it). INVALID_HANDLE_VALUE when one is missing or not its
// parent's own; `from` stays open.
HANDLE WalkDown(HANDLE from, const PathW& path, size_t start, size_t end) {
  return WalkFolders(from, path, start, end, [](HANDLE parent, const wchar_t* name, size_t) {
    HANDLE next = INVALID_HANDLE_VALUE;
    if (name)
      next = fileio::OpenBelow(parent, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE |
                               FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpen,
                               nt::kDirectory | nt::kLinkItself, nullptr);
    if (next != INVALID_HANDLE_VALUE && IsEntryBelow(next, parent, name)) return next;
    // Not there, or not a folder (the file below it then has no path), or a link
    // standing in its place.
    const bool opened = next != INVALID_HANDLE_VALUE;
    if (opened) CloseHandle(next);
    SetLastError(opened ? ERROR_CANT_ACCESS_FILE : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  });
}

// Folders this run made below the install directory (and the directory itself when
// it made it), each known by its identity, deepest last: what a run that stops takes
// back. One install directory per process; kept off the worker thread's stack.
struct MadeFolders {
  static constexpr int kCapacity = 64;
  PathW path[kCapacity];
  FileIdentity identity[kCapacity];
  int count;
};
MadeFolders made;

// The folder part of a path: everything before its last separator.
size_t FolderLength(const PathW& path) {
  size_t n = path.length();
  while (n > 0 && path[n - 1] != L'/' && path[n - 1] != L'\\') --n;
  return n;
}

}  // namespace

InstallDirectory::InstallDirectory(const InstallDirs& dirs, DirectoryPins& pins)
    : dirs_(dirs), pins_(pins), base_(WideBaseLength(dirs)) {
  for (HANDLE& kept : kept_) kept = INVALID_HANDLE_VALUE;
  made.count = 0;
}

InstallDirectory::~InstallDirectory() { CloseFolders(); }

void InstallDirectory::Hold() {
  if (place_.HoldExisting(dirs_.wide.c_str())) return;
  fileio::Checkpoint(fileio::Point::kTargetJudged);
  HoldFromPins(true);
  pins_.Pin(dirs_.wide.c_str());
}

// The directory held as itself, reached from the deepest folder pinned since its
// judgement (the drive or share root when none is) one folder at a time, each
// opened below its parent's handle and found to be its parent's own entry. With
// `make`, the folders missing are made so, and recorded for taking back.
void InstallDirectory::HoldFromPins(bool make) {
  size_t start = 0;
  HANDLE root = pins_.Deepest(start);
  // The directory itself pinned: what stands there is no directory (a file), the
  // payload's to find.
  if (start >= dirs_.wide.length()) return;
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (root == INVALID_HANDLE_VALUE) {
    // No folder below the drive or share root exists: the root, which is no link.
    start = RootLength(dirs_.wide.c_str());
    PathW rootPath;
    if (start > 0 && rootPath.assign(dirs_.wide.c_str(), start) &&
        (IsSeparatorW(rootPath.last()) || rootPath.append(L'\\')))
      opened = fileio::Open(rootPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE |
                            FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS);
    if (opened == INVALID_HANDLE_VALUE) return;
    root = opened;
  }
  MadeChain chain = {};
  if (!place_.HoldBelow(root, dirs_.wide.c_str(), start, make, &chain)) {
    // Not held: changed (a link on the way), or not there to hold (the payload's
    // to try again).
  }
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  for (int i = 0; make && i < chain.count && made.count < MadeFolders::kCapacity; ++i) {
    if (!made.path[made.count].assign(dirs_.wide.c_str(), chain.end[i])) continue;
    made.identity[made.count] = chain.identity[i];
    ++made.count;
  }
}

// Records the folders made since MissingFolders named them, as they are now.
void InstallDirectory::RecordMade(const PathW (&missing)[16], int count) {
  for (int i = 0; i < count && made.count < MadeFolders::kCapacity; ++i) {
    HANDLE folder = fileio::Open(missing[i].c_str(), FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (folder == INVALID_HANDLE_VALUE) continue;
    if (IsEntryItself(folder, missing[i].c_str()) && IdentifyFile(folder, made.identity[made.count]) &&
        made.path[made.count].assign(missing[i]))
      ++made.count;
    CloseHandle(folder);
  }
}

// Records the folder path[0, end) this run just made, through its handle.
void InstallDirectory::RecordMade(const PathW& path, size_t end, HANDLE folder) {
  // Made below the held directory's own folders: on its volume.
  if (made.count < MadeFolders::kCapacity && made.path[made.count].assign(path.c_str(), end) &&
      IdentifyFileOn(folder, place_.volume(), made.identity[made.count]))
    ++made.count;
}

void InstallDirectory::RemoveEntry(const PathW& path, bool tree) {
  // The entry's folders, from the held directory down, each opened below its
  // parent and found to be its own, then the entry below its folder's handle.
  size_t end = path.length();
  while (end > base_ && (path[end - 1] == L'/' || path[end - 1] == L'\\')) --end;
  size_t leaf = end;
  while (leaf > base_ && path[leaf - 1] != L'/' && path[leaf - 1] != L'\\') --leaf;
  PathW name;
  if (leaf >= end || !name.assign(path.c_str() + leaf, end - leaf)) return;
  HANDLE folder = OpenFolderChain(place_.handle(), path.c_str(), base_, leaf > base_ ? leaf - 1 : base_,
                                  false, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return;
  // The directory can't be removed while it is the current one; the root of
  // drive C never lies inside a tree being removed.
  if (tree) SetCurrentDirectoryW(L"C:\\");
  place_.DeleteBelow(folder, name.c_str(), tree);
  CloseHandle(folder);
}

// The link standing at `name` in the open folder `folder`, in the place of a folder
// of the payload, removed itself through a handle opened below the folder without
// following it, the directory asked at the last moment. kStays: something stands
// there that is no plain entry of the folder and cannot be removed so (Wine 8
// follows a link and answers with its target: it stays); kNone: what stands there
// is a plain entry (a file where the folder belongs) or nothing.
InstallDirectory::LinkAt InstallDirectory::RemoveLinkBelow(HANDLE folder, const wchar_t* name) {
  HANDLE entry = fileio::OpenBelow(folder, name, FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpen,
                                   nt::kLinkItself, nullptr);
  if (entry == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LinkAt::kNone
                                                                          : LinkAt::kStays;
  }
  const bool plain = IsEntryBelow(entry, folder, name);
  CloseHandle(entry);
  if (plain) return LinkAt::kNone;
  entry = fileio::OpenBelow(folder, name, DELETE | FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpen,
                            nt::kLinkItself, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return LinkAt::kStays;
  bool removed = false;
  if (IsLinkBelow(entry, folder, name)) {
    fileio::Checkpoint(fileio::Point::kDeleteChecked);
    removed = place_.DeleteOpened(entry);
  }
  CloseHandle(entry);  // the link goes now
  return removed ? LinkAt::kRemoved : LinkAt::kStays;
}

// path[start, end) made below the open folder `from` (which path[0, start) names) one
// folder at a time, each made or opened below its parent's handle without following
// a link and found to be its parent's own entry; a link standing at a folder's name
// is removed itself and the folder made in its place. The folders made are recorded
// for taking back; one that cannot be made is told to install.log (its path, the
// error). INVALID_HANDLE_VALUE with ERROR_CANT_ACCESS_FILE when a link stays in a
// folder's place, ERROR_PATH_NOT_FOUND when a folder is not there and cannot be made
// (a file in its place); `from` stays open.
HANDLE InstallDirectory::MakeBelow(HANDLE from, const PathW& path, size_t start, size_t end) {
  return WalkFolders(from, path, start, end, [&](HANDLE parent, const wchar_t* name, size_t k) {
    HANDLE next = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_PATH_NOT_FOUND;
    for (int attempt = 0; attempt < 2 && name; ++attempt) {
      bool created = false;
      next = fileio::OpenBelow(parent, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE |
                               FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpenOrCreate,
                               nt::kDirectory | nt::kLinkItself, &created);
      error = next == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
      if (next != INVALID_HANDLE_VALUE && IsEntryBelow(next, parent, name)) {
        if (created) RecordMade(path, k, next);
        return next;
      }
      if (next != INVALID_HANDLE_VALUE) CloseHandle(next);
      next = INVALID_HANDLE_VALUE;
      const LinkAt link = RemoveLinkBelow(parent, name);
      if (link == LinkAt::kRemoved) continue;  // a folder made in its place
      if (link == LinkAt::kStays) error = ERROR_CANT_ACCESS_FILE;
      break;
    }
    PathW folder;
    if (error != ERROR_CANT_ACCESS_FILE && folder.assign(path.c_str(), k))
      AppendInstallLog(folder.c_str(), static_cast<long>(error));
    SetLastError(error == ERROR_CANT_ACCESS_FILE ? error : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  });
}

// The deepest folder kept open that is one of the folders of path[0, folderEnd), and
// in `length` how much of path names it; the held directory when none is.
HANDLE InstallDirectory::KeptAbove(const PathW& path, size_t folderEnd, size_t& length) const {
  HANDLE from = place_.handle();
  length = base_;
  for (int i = 0; i < keptCount_; ++i) {
    const size_t n = keptPath_[i].length();
    if (n > length && n < folderEnd && std::wcsncmp(keptPath_[i].c_str(), path.c_str(), n) == 0) {
      from = kept_[i];
      length = n;
    }
  }
  return from;
}

HANDLE InstallDirectory::PayloadFolder(const PathW& path, size_t folderEnd, DWORD& error) {
  // A folder proved once is held: its next file is made below it at once.
  for (int i = 0; i < keptCount_; ++i)
    if (keptPath_[i].length() == folderEnd &&
        std::wcsncmp(keptPath_[i].c_str(), path.c_str(), folderEnd) == 0)
      return kept_[i];
  error = ERROR_CANT_ACCESS_FILE;
  // The directory no longer the judged one: nothing more is made below it (what is
  // made below its handle lands in the directory held, asked once the folder is
  // open).
  if (place_.changed()) return INVALID_HANDLE_VALUE;
  if (!place_.held()) {
    // The directory could not be made when it was judged: the first file's folders
    // make it, by its path (it and the folders above it are pinned, not below the
    // hold; a failure is told to install.log), and it is held as itself at once.
    PathW dir;
    if (dir.assign(path.c_str(), base_)) {
      PathW missing[16];
      const int missingCount = MissingFolders(dir, RootLength(dir.c_str()), base_, missing);
      if (!CreateDirectoryChain(dir.c_str())) {
        // Told to install.log; the directory is then not held, and no file is made.
      }
      HoldFromPins(false);
      RecordMade(missing, missingCount);
    }
  }
  pins_.Pin(dirs_.wide.c_str());
  bool made = false;
  if (place_.held()) {
    size_t start = 0;
    HANDLE from = KeptAbove(path, folderEnd, start);
    HANDLE chain = MakeBelow(from, path, start, folderEnd);
    made = chain != INVALID_HANDLE_VALUE;
    if (made) CloseHandle(chain);
    else error = GetLastError();
  }
  fileio::Checkpoint(fileio::Point::kPayloadFolderMade);
  if (!made) return INVALID_HANDLE_VALUE;
  // Opened for its files and proved once more: a folder swapped for a link since it
  // was made holds nothing.
  size_t start = 0;
  HANDLE from = KeptAbove(path, folderEnd, start);
  HANDLE folder = WalkDown(from, path, start, folderEnd);
  if (folder == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return folder;
  }
  // The last moment before the folder's first file.
  if (!place_.Still()) {
    CloseHandle(folder);
    return INVALID_HANDLE_VALUE;
  }
  // Kept (and closed) by the door.
  const int slot = keptCount_ < kKeptFolders ? keptCount_++ : keptNext_;
  if (kept_[slot] != INVALID_HANDLE_VALUE) CloseHandle(kept_[slot]);
  kept_[slot] = folder;
  if (!keptPath_[slot].assign(path.c_str(), folderEnd)) keptPath_[slot].clear();
  keptNext_ = (slot + 1) % kKeptFolders;
  return folder;
}

void InstallDirectory::CloseFolders() {
  for (int i = 0; i < keptCount_; ++i) {
    if (kept_[i] != INVALID_HANDLE_VALUE) CloseHandle(kept_[i]);
    kept_[i] = INVALID_HANDLE_VALUE;
    keptPath_[i].clear();
  }
  keptCount_ = 0;
  keptNext_ = 0;
}

HANDLE InstallDirectory::NewFile(HANDLE folder, const wchar_t* name, const wchar_t* path,
                                 bool& created) {
  created = false;
  if (!place_.held()) return CreateNewFile(path);
  return place_.CreateFileBelow(folder ? folder : place_.handle(), name, created);
}

bool InstallDirectory::HoldFolder(JudgedDir& folder, const PathW& path, size_t start) {
  return folder.HoldBelow(place_.handle(), path.c_str(), start, true, nullptr) && place_.Still();
}

bool InstallDirectory::KeepWritten(JudgedDir& folder, HANDLE file, bool whole) {
  // Where the folder's name no longer leads to the folder written (swapped since its
  // check), the file does not stay there.
  const bool stays = folder.Still() && place_.Still() && whole;
  if (!stays) fileio::DeleteOnClose(file);
  CloseHandle(file);
  return stays;
}

void InstallDirectory::RemoveAsideOf(const PathW& path) {
  PathW pattern;
  if (!pattern.assign(path) || !pattern.append(kAsideSuffix) || !pattern.append(L'*')) return;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  const size_t folderEnd = FolderLength(path);
  HANDLE folder = INVALID_HANDLE_VALUE;
  do {
    if (!IsAsideNameOf(found.cFileName, path.c_str() + folderEnd)) continue;
    if (folder == INVALID_HANDLE_VALUE) folder = WalkDown(place_.handle(), path, base_, folderEnd);
    if (folder == INVALID_HANDLE_VALUE) break;
    HANDLE entry = fileio::OpenBelow(folder, found.cFileName, DELETE | FILE_READ_ATTRIBUTES,
                                     kAllSharing, nt::kOpen, nt::kNotDirectory | nt::kLinkItself,
                                     nullptr);
    if (entry == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info = {};
    // A read-only one was never renamed aside by an install: somebody's own file.
    if (GetFileInformationByHandle(entry, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        IsEntryBelow(entry, folder, found.cFileName) && place_.Still() &&
        !fileio::DeleteOnClose(entry)) {
      // Still in use: the next install's sweep takes it.
    }
    CloseHandle(entry);
  } while (!place_.changed() && FindNextFileW(find, &found));
  FindClose(find);
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
}

bool InstallDirectory::FileStill(const PathW& path, const FileIdentity& identity) {
  return IsFileStill(path.c_str(), identity);
}

namespace {

// The entry at path taken back only while the path still leads to the very entry
// made (never what a link now puts in its place), deleted through its own handle.
void TakeBackEntry(const wchar_t* path, const FileIdentity& identity, bool folder) {
  HANDLE entry = fileio::Open(path, DELETE | FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (entry == INVALID_HANDLE_VALUE) return;
  FileIdentity now = {};
  if (IdentifyFile(entry, now) && IsEntryItself(entry, path)) {
    if (folder) now.size = identity.size;
    if (SameIdentity(now, identity) && !fileio::DeleteOnClose(entry)) {
      // Held by another program without sharing its deletion: it stays.
    }
  }
  CloseHandle(entry);
}

}  // namespace

void InstallDirectory::TakeBackFile(const PathW& path, const FileIdentity& identity) {
  TakeBackEntry(path.c_str(), identity, false);
}

void InstallDirectory::TakeBackFolders() {
  CloseFolders();
  for (int i = made.count - 1; i >= 0; --i) TakeBackEntry(made.path[i].c_str(), made.identity[i], true);
}

bool InstallDirectory::RunProgram(const PathW& path, WORD id, const wchar_t* commandLine,
                                  DWORD waitMs, bool passOverMissing) {
  if (!place_.Still()) return true;
  if (passOverMissing) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  return RunWrittenProgram(path.c_str(), id, L"IDV", commandLine, waitMs);
}

bool InstallDirectory::HoldLibrary(HeldFile& held, const wchar_t* path, WORD id) {
  return place_.Still() && held.Hold(path, id, L"IDV");
}

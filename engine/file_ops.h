// Laying the payload down: one resource to one file, directory chains, trees.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

// What a file is, whatever name it goes by: its volume, its index there and its
// size. A file moved, replaced or deleted after it was written no longer has it.
struct FileIdentity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
  ULONGLONG size;
};
bool IdentifyFile(HANDLE file, FileIdentity& out);
// As IdentifyFile for a file just made below a folder on `volume` (a file lies on
// its folder's volume): its index and size asked of the handle, the volume given. A
// volume query costs as much as writing a small file (Wine asks its server).
bool IdentifyFileOn(HANDLE file, DWORD volume, FileIdentity& out);
bool SameIdentity(const FileIdentity& a, const FileIdentity& b);

// Writes resource id of the given type from the installer's own module into
// `file`, a new file opened for writing with DELETE access, which it closes
// (deleting it when it could not be written whole). A missing resource yields an
// empty file (success). `written`, when not null, receives the new file's
// identity; on failure GetLastError() tells why. With
// `volume` (the volume of the folder the file was made in), `written` is had by
// IdentifyFileOn.
bool WriteResourceInto(HANDLE file, WORD id, const wchar_t* type, FileIdentity* written,
                       const DWORD* volume = nullptr);

// The file at path is the one `expected` names: the same volume, index and size.
// The last part of path is not followed when it is a link.
bool IsFileStill(const wchar_t* path, const FileIdentity& expected);

// Opens path for writing as a new file (no sharing): what stood there is removed
// first, never opened, and a link that cannot be removed by itself keeps the
// name (INVALID_HANDLE_VALUE, GetLastError() tells why).
HANDLE CreateNewFile(const wchar_t* path);

// The handle `entry`, opened below the open folder `folder` as `name` (one
// component) without following a link at its last part, is that folder's own
// entry: not a link, and where the folder says it is.
bool IsEntryBelow(HANDLE entry, HANDLE folder, const wchar_t* name);

// The handle `entry`, opened below `folder` as `name` without following a link at
// its last part, is a link itself (a junction, symbolic link or mount point) that
// stands where the folder says: deleting through it removes the link, never what it
// leads to. A link a system followed anyway (Wine 8 answers with its target's
// place) is not.
bool IsLinkBelow(HANDLE entry, HANDLE folder, const wchar_t* name);

// The folders a walk below an open folder made (OpenFolderChain), in the order made
// (deepest last): each by the length of the path that names it, and its identity.
struct MadeChain {
  static constexpr int kCapacity = 16;
  size_t end[kCapacity];
  FileIdentity identity[kCapacity];
  int count;
};

// The folder path[0, end) reached from the open folder `root` (which path[0, start)
// names) one folder at a time: each opened below its parent's handle without
// following a link and found to be its parent's own entry (IsEntryBelow), never by
// its path; identity is proven folder by folder, so a link in a middle folder
// stops the walk as one at the last. With `make`, a folder missing is made so
// (recorded in `made`, when not null). The last one is opened with listing
// access, deleting not shared (the folders on the way share it); `root` stays
// open. INVALID_HANDLE_VALUE, with
// ERROR_CANT_ACCESS_FILE when a folder on the way is not its parent's own (a
// link) and the open's error otherwise (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND:
// missing and not made; ERROR_DIRECTORY: a file where a folder belongs).
HANDLE OpenFolderChain(HANDLE root, const wchar_t* path, size_t start, size_t end, bool make,
                       MadeChain* made);

// The handle, opened by path without following a link at its last part, names
// the entry itself: its real place is where its name says (a link that the
// system followed anyway answers with the place it leads to).
bool IsEntryItself(HANDLE handle, const wchar_t* path);

// The path the handle's file really has, without the "\\?\" prefix ("\\?\UNC\"
// becomes "\\").
bool HandleFinalPath(HANDLE handle, PathW& out);

// Creates every directory named by a prefix of path that ends just before a
// separator; "/" prefixes first (failures logged to install.log), then "\".
bool CreateDirectoryChain(const wchar_t* path);


// What stands at a path. kLink: a junction, symbolic link or mount point, or
// anything whose real place is not where its name says; kUnknown: it exists
// but cannot be looked at (then it is treated like a link: left alone).
enum class EntryKind { kMissing, kPlain, kLink, kUnknown };
EntryKind InspectEntry(const wchar_t* path);

// Deletes the file, empty directory or link at path itself, never what a link
// points to: the deletion goes through a handle whose real path is checked to
// be path's own. False (GetLastError() tells why) when nothing was deleted.
bool DeleteEntry(const wchar_t* path);

// True when one of the folders of path after its first `start` characters is a
// link.
bool CrossesLinkBelow(const wchar_t* path, size_t start);

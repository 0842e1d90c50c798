// The file calls of the install steps, in one thin layer: every create, open,
// read, write, flush, rename, delete and directory creation the steps
// make on files goes through here. The installer passes each straight to the
// system (file_calls.cpp). A test build links a unit of its own in that file's
// place, so a test can make one particular call fail at the moment it matters,
// or run a program at a named point between a check and the act it allows;
// failures no real drive produces on demand are then driven like any other row.
#pragma once
#include <windows.h>

namespace fileio {

// CreateFileW without security attributes or template.
HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// ReadFile; `at` may be null (the handle's position).
bool Read(HANDLE file, void* into, DWORD size, DWORD* got, OVERLAPPED* at);
// ReadFile for the package check's reads of the installer's own file (a test build
// fails them apart from the copies' reads, which run beside them).
bool ReadForCheck(HANDLE file, void* into, DWORD size, DWORD* got, OVERLAPPED* at);
// WriteFile at the handle's position.
bool Write(HANDLE file, const void* bytes, DWORD size, DWORD* written);
bool Flush(HANDLE file);
// MoveFileExW.
bool Move(const wchar_t* from, const wchar_t* to, DWORD flags);
// SetFileInformationByHandle: a FileDispositionInfo deletes, a FileRenameInfo renames.
bool SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size);
// CreateDirectoryW without security attributes.
bool MakeDirectory(const wchar_t* path);
// nt::OpenBelow and nt::RenameBelow (nt_calls.h): an entry below an open folder.
HANDLE OpenBelow(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                 DWORD options, bool* created);
bool RenameBelow(HANDLE file, HANDLE folder, const wchar_t* name);

// The points of the steps between a check and the act it allows. The installer
// does nothing at them and carries no name for them; a test build names them
// (delete-checked, replace-aside, run-checked, ...) and can run a program there.
enum class Point {
  kDeleteChecked,  // an entry to delete was found to be itself, not a link's target
  kReplaceAside,   // a file in the way was renamed aside, its replacement not yet made
  kRunChecked,     // a held program was found still at its path, not yet started
  kPayloadWritten,  // a payload file was written and closed; the install's end check
                    // (is it still that file?) comes later
  kWorkerRecheck,   // the worker is about to judge the directory the pages or the
                    // command line chose once more, before its first step
  kTargetJudged,    // the worker judged a directory that does not exist yet; it is
                    // not made yet
  kTargetHeld,      // the worker judged the directory and holds it; no step has run
  kPayloadFolderMade,  // a payload folder's links were removed and its folders made by
                       // name; it is not opened below the directory yet
  kPayloadChecked,  // a payload file's folder was found still the judged one; the
                    // file is not created yet
  kReplaceChecked,  // a file in a payload file's way was found to be a plain file of
                    // the judged folder; it is not renamed aside yet
  kStepsChecked,    // the payload is written and the directory found still the judged
                    // one; uninstall data, links and registration come next
  kLinkFolderHeld,  // a shell link's folder was found a real folder and is held; the
                    // link file is not made yet
  kLibraryChecked,  // a library the install wrote is held and found its bytes; it is
                    // not loaded yet
  kTempHeld,        // TEMP is held and judged; the reporter's copy is not made yet
  kPackageJudged,   // the whole package check has its verdict; no one has been told
};
void Checkpoint(Point point);

// Writes all `size` bytes at the handle's position. False with GetLastError()
// telling why; a short write (a full drive) is ERROR_HANDLE_DISK_FULL.
inline bool WriteWhole(HANDLE file, const void* bytes, DWORD size) {
  DWORD written = 0;
  if (!Write(file, bytes, size, &written)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  if (written != size) {
    SetLastError(ERROR_HANDLE_DISK_FULL);
    return false;
  }
  return true;
}

// Deletes the handle's file when its last handle closes (FileDispositionInfo).
inline bool DeleteOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetInformation(file, FileDispositionInfo, &disposition, sizeof(disposition));
}

}  // namespace fileio

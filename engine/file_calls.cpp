#include "engine/file_calls.h"

#include "engine/nt_calls.h"

// Straight to the system: the installer's own binding of the layer. Every
// function of file_calls.h is defined in this one unit, so that a test build
// that links its own unit first never takes this one as well.
namespace fileio {

HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

bool Read(HANDLE file, void* into, DWORD size, DWORD* got, OVERLAPPED* at) {
  return ReadFile(file, into, size, got, at) != FALSE;
}

bool ReadForCheck(HANDLE file, void* into, DWORD size, DWORD* got, OVERLAPPED* at) {
  return ReadFile(file, into, size, got, at) != FALSE;
}

bool Write(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
  return WriteFile(file, bytes, size, written, nullptr) != FALSE;
}

bool Flush(HANDLE file) { return FlushFileBuffers(file) != FALSE; }

bool Move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  return MoveFileExW(from, to, flags) != FALSE;
}

bool SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
  return SetFileInformationByHandle(file, kind, info, size) != FALSE;
}

bool MakeDirectory(const wchar_t* path) { return CreateDirectoryW(path, nullptr) != FALSE; }

HANDLE OpenBelow(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                 DWORD options, bool* created) {
  return nt::OpenBelow(folder, name, access, share, disposition, options, created);
}

bool RenameBelow(HANDLE file, HANDLE folder, const wchar_t* name) {
  return nt::RenameBelow(file, folder, name);
}

void Checkpoint(Point) {}

}  // namespace fileio

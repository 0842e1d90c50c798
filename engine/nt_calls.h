// Opening and renaming below a folder that is already open: NtCreateFile and
// NtSetInformationFile with a root directory. A name given below an open folder
// is looked up from that folder itself, so whatever happens to the folder's path
// afterwards (renamed, replaced by a link), what is created or opened stays the
// entry of the folder that was judged; and a file's index, asked alone. ntdll is
// always loaded; its calls are looked up at run time (the installer imports no ntdll symbol). The name of a
// mapped file comes from the same library.
#pragma once
#include <windows.h>

namespace nt {

// The NT create dispositions and options the steps use.
constexpr DWORD kOpen = 1;           // FILE_OPEN: an existing entry
constexpr DWORD kCreate = 2;         // FILE_CREATE: a new entry, failing when the name is taken
constexpr DWORD kOpenOrCreate = 3;   // FILE_OPEN_IF
constexpr DWORD kDirectory = 0x00000001;      // FILE_DIRECTORY_FILE
constexpr DWORD kNotDirectory = 0x00000040;   // FILE_NON_DIRECTORY_FILE
constexpr DWORD kSynchronous = 0x00000020;    // FILE_SYNCHRONOUS_IO_NONALERT
constexpr DWORD kLinkItself = 0x00200000;     // FILE_OPEN_REPARSE_POINT

// `name` (components separated by "\", no "." or "..") below the open folder
// `folder`. `created`, when not null, tells whether the entry was made by this
// call. INVALID_HANDLE_VALUE with GetLastError() set to the Win32 error of the
// status.
HANDLE OpenBelow(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                 DWORD options, bool* created);

// An existing entry by its full NT name ("\Device\HarddiskVolume2\dir\a.exe", "\??\C:\..."),
// as the system names a mapped file. INVALID_HANDLE_VALUE with GetLastError() set.
HANDLE OpenByNtName(const wchar_t* name, DWORD access, DWORD share, DWORD options);

// The NT name of the file mapped at `address` of this process (an image's base),
// read whole into `name` (capacity in characters, the terminating zero included).
// False when the system gives none or it does not fit.
bool MappedFileName(const void* address, wchar_t* name, size_t capacity);

// Renames the open entry `file` to `name` in the open folder `folder` (the name is
// looked up from the folder, not from a path), never replacing what is there.
bool RenameBelow(HANDLE file, HANDLE folder, const wchar_t* name);

// The open file's index on its volume (FileInternalInformation: what
// GetFileInformationByHandle gives as nFileIndexHigh/Low), asked without the volume
// query that call makes too. False, GetLastError() set, when it cannot be had.
bool FileIndex(HANDLE file, ULONGLONG& index);

}  // namespace nt

// The bytes of the installer's own resources, copied to files through one reused
// buffer filled from the installer's file.
#pragma once
#include <windows.h>

#include <cstdint>

// Writes the `size` bytes at `bytes`, which lie in the installer's mapped image (a
// locked resource), to the current position of `file`. The bytes are read from
// the installer's file, at the place the image's section table gives them, into
// one buffer the process reuses: under Wine and on paravirtualized machines the
// system's copy from a process's mapped pages costs more than a read and a write
// through a buffer. Where the file cannot be held as the image itself (it was
// replaced or renamed since the start, the names cannot be learnt), or a read
// fails, the bytes are written straight from the image. False on a failed or
// short write, with GetLastError() telling why (ERROR_HANDLE_DISK_FULL for a
// short one).
bool WriteImageBytes(HANDLE file, const void* bytes, DWORD size);

// The file at `path` opened for reading and held (neither written, renamed nor
// deleted by anyone while held) when it is the file behind the running image;
// INVALID_HANDLE_VALUE otherwise (another file, even with the same bytes).
HANDLE OpenRunningImageFile(const wchar_t* path);

// Where the `size` bytes at `bytes`, in the installer's mapped image, lie in its own
// file; false when they are not all stored there as they are mapped.
[[nodiscard]] bool ImageFileOffset(const void* bytes, DWORD size, uint32_t& offset);

// How many of the calls so far read their bytes from the installer's file (the
// rest wrote from the image); for the tests.
long ImageBytesReadFromFile();

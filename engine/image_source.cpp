#include "engine/image_source.h"

#include "engine/file_calls.h"
#include "engine/image_layout.h"
#include "engine/nt_calls.h"

namespace {

// Large enough that a read and a write per megabyte cost nothing next to the
// copies; small enough to stay a fixed part of the private memory at any payload.
constexpr DWORD kBufferSize = 1 << 20;
// The first page of a loaded image holds its headers and section table.
constexpr size_t kHeaderPage = 4096;
// Names in NT and DOS device form may be longer than MAX_PATH.
constexpr DWORD kNameCapacity = 1024;

// One copy at a time: the usage reporter's copy (main or page thread) and the
// worker's extraction may overlap in an interactive run.
SRWLOCK sourceLock = SRWLOCK_INIT;
bool sourceTried = false;
HANDLE imageFile = INVALID_HANDLE_VALUE;
unsigned char* buffer = nullptr;
long readFromFile = 0;

bool PrepareSource() {
  if (!sourceTried) {
    sourceTried = true;
    wchar_t path[kNameCapacity] = L"";  // API out-buffer
    DWORD n = GetModuleFileNameW(nullptr, path, kNameCapacity);
    if (n > 0 && n < kNameCapacity) imageFile = OpenRunningImageFile(path);
    if (imageFile != INVALID_HANDLE_VALUE)
      buffer = static_cast<unsigned char*>(
          VirtualAlloc(nullptr, kBufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  return imageFile != INVALID_HANDLE_VALUE && buffer != nullptr;
}

// Reads `size` bytes at `offset` of the installer's file into the buffer.
bool ReadChunk(uint64_t offset, DWORD size) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  return fileio::Read(imageFile, buffer, size, &got, &at) && got == size;
}

}  // namespace

// "The file I run from" is decided by what the file is, not by comparing names:
// the file at `path` (opened for reading, held so that nobody writes, renames or
// deletes it while held) and the file the system names behind the image's mapping
// (opened by that NT name) must be one file, by volume and file index. The path
// may reach it through linked folders, a symbolic link, an 8.3 name, another drive
// letter or a share; the names differ, the file is the same. A standard user who
// renamed the running installer and put another file at its path gets no byte of
// that file read: the mapping's name follows the image, and the other file is not
// it. Opened after the file is held, the image cannot be renamed in between.
HANDLE OpenRunningImageFile(const wchar_t* path) {
  HANDLE file = fileio::Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == INVALID_HANDLE_VALUE) return file;
  wchar_t mapped[kNameCapacity] = L"";  // API out-buffer
  HANDLE image = INVALID_HANDLE_VALUE;
  if (nt::MappedFileName(GetModuleHandleW(nullptr), mapped, kNameCapacity))
    image = nt::OpenByNtName(mapped, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  BY_HANDLE_FILE_INFORMATION opened = {}, running = {};
  const bool same = image != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &opened) &&
                    GetFileInformationByHandle(image, &running) &&
                    opened.dwVolumeSerialNumber == running.dwVolumeSerialNumber &&
                    opened.nFileIndexHigh == running.nFileIndexHigh &&
                    opened.nFileIndexLow == running.nFileIndexLow;
  const DWORD error = same ? ERROR_SUCCESS : GetLastError();
  if (image != INVALID_HANDLE_VALUE) CloseHandle(image);
  if (!same) {
    CloseHandle(file);
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_FILE_INVALID);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool ImageFileOffset(const void* bytes, DWORD size, uint32_t& offset) {
  offset = 0;
  auto base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  auto at = static_cast<const unsigned char*>(bytes);
  if (!base || at < base || static_cast<uint64_t>(at - base) > UINT32_MAX) return false;
  return ImageRangeFileOffset(base, kHeaderPage, static_cast<uint32_t>(at - base), size, offset);
}

bool WriteImageBytes(HANDLE file, const void* bytes, DWORD size) {
  AcquireSRWLockExclusive(&sourceLock);
  uint32_t offset = 0;
  DWORD done = 0;
  bool ok = true;
  if (PrepareSource() && ImageFileOffset(bytes, size, offset)) {
    ++readFromFile;
    while (ok && done < size) {
      DWORD chunk = size - done < kBufferSize ? size - done : kBufferSize;
      // A read that fails (a bad sector of the download) leaves the rest to the image.
      if (!ReadChunk(static_cast<uint64_t>(offset) + done, chunk)) break;
      ok = fileio::WriteWhole(file, buffer, chunk);
      done += chunk;
    }
  }
  if (ok && done < size)
    ok = fileio::WriteWhole(file, static_cast<const unsigned char*>(bytes) + done, size - done);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  ReleaseSRWLockExclusive(&sourceLock);
  SetLastError(error);
  return ok;
}

long ImageBytesReadFromFile() {
  AcquireSRWLockShared(&sourceLock);
  long n = readFromFile;
  ReleaseSRWLockShared(&sourceLock);
  return n;
}

#include "engine/image_source.h"

#include "base/system_library.h"
#include "engine/file_calls.h"
#include "engine/image_layout.h"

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

bool MappedName(wchar_t* name) {
  using MappedNameFn = DWORD(WINAPI*)(HANDLE, LPVOID, LPWSTR, DWORD);
  // In kernel32 from Windows 7 on; looked up so that an older system only loses speed.
  auto query = GetProc<MappedNameFn>(GetModuleHandleW(L"kernel32.dll"), "K32GetMappedFileNameW");
  if (!query) return false;
  DWORD n = query(GetCurrentProcess(), GetModuleHandleW(nullptr), name, kNameCapacity);
  return n > 0 && n < kNameCapacity;
}

// An empty name where the system gives none (IsSameImageName never matches it).
void FinalName(HANDLE file, DWORD form, wchar_t* name) {
  DWORD n = GetFinalPathNameByHandleW(file, name, kNameCapacity, FILE_NAME_NORMALIZED | form);
  if (n == 0 || n >= kNameCapacity) name[0] = 0;
}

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

// The mapping is named after the file was opened, and while the handle is held
// its file keeps its name: equal names are one file. A standard user who renamed
// the running installer and put another file at its path gets no byte of that
// file copied into the install.
HANDLE OpenRunningImageFile(const wchar_t* path) {
  HANDLE file = fileio::Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == INVALID_HANDLE_VALUE) return file;
  wchar_t mapped[kNameCapacity] = L"", finalNt[kNameCapacity] = L"", finalDos[kNameCapacity] = L"";
  FinalName(file, VOLUME_NAME_NT, finalNt);
  FinalName(file, VOLUME_NAME_DOS, finalDos);
  if (!MappedName(mapped) || !IsSameImageName(mapped, finalNt, finalDos)) {
    CloseHandle(file);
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

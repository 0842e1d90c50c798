#include "engine/nt_calls.h"

#include <winternl.h>

#include <cstring>
#include <cwchar>

namespace nt {
namespace {

using CreateFileCall = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, IO_STATUS_BLOCK*,
                                    LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
using SetInformationCall = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, ULONG);
using StatusToErrorCall = ULONG(NTAPI*)(LONG);
using QueryMemoryCall = LONG(NTAPI*)(HANDLE, const void*, ULONG, void*, SIZE_T, SIZE_T*);
using QueryInformationCall = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, ULONG);

constexpr ULONG kRenameInformation = 10;  // FileRenameInformation
constexpr ULONG_PTR kFileCreated = 2;     // FILE_CREATED in the I/O status
constexpr ULONG kCaseInsensitive = 0x40;  // OBJ_CASE_INSENSITIVE
constexpr ULONG kMappedFileName = 2;      // MemoryMappedFilenameInformation
constexpr ULONG kInternalInformation = 6; // FileInternalInformation

struct Calls {
  CreateFileCall create;
  SetInformationCall setInformation;
  StatusToErrorCall toError;
  QueryMemoryCall queryMemory;
  QueryInformationCall queryInformation;
};

BOOL CALLBACK LookUp(INIT_ONCE*, void* into, void**) {
  Calls& calls = *static_cast<Calls*>(into);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return TRUE;
  calls.create = reinterpret_cast<CreateFileCall>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
  calls.setInformation = reinterpret_cast<SetInformationCall>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
  calls.toError = reinterpret_cast<StatusToErrorCall>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  calls.queryMemory = reinterpret_cast<QueryMemoryCall>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryVirtualMemory")));
  calls.queryInformation = reinterpret_cast<QueryInformationCall>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
  return TRUE;
}

const Calls& Ntdll() {
  static Calls calls = {};
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  InitOnceExecuteOnce(&once, LookUp, &calls, nullptr);
  return calls;
}

// A counted name for the call; false when it is empty or too long for one.
bool CountedName(const wchar_t* name, UNICODE_STRING& out) {
  const size_t n = name ? std::wcslen(name) : 0;
  // Length is a USHORT counted in bytes: 32767 characters make 65534, which fits, while 32768
  // would make 65536 and wrap to 0.
  if (n == 0 || n > 32767) return false;
  out.Buffer = const_cast<wchar_t*>(name);
  out.Length = static_cast<USHORT>(n * sizeof(wchar_t));
  out.MaximumLength = out.Length;
  return true;
}

void SetErrorOf(const Calls& calls, LONG status) {
  // Without the translator the status cannot be mapped, so a general failure stands in for it.
  SetLastError(calls.toError ? calls.toError(status) : ERROR_GEN_FAILURE);
}

}  // namespace

namespace {

// `name` below `folder`, or a full NT name when folder is null.
HANDLE Open(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
            DWORD options, bool* created) {
  if (created) *created = false;
  const Calls& calls = Ntdll();
  UNICODE_STRING counted = {};
  if (!calls.create || folder == INVALID_HANDLE_VALUE || !CountedName(name, counted)) {
    SetLastError(calls.create ? ERROR_INVALID_PARAMETER : ERROR_PROC_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  OBJECT_ATTRIBUTES attributes = {};
  attributes.Length = sizeof(attributes);
  attributes.RootDirectory = folder;
  attributes.ObjectName = &counted;
  attributes.Attributes = kCaseInsensitive;
  IO_STATUS_BLOCK io = {};
  HANDLE handle = nullptr;
  const LONG status = calls.create(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                   FILE_ATTRIBUTE_NORMAL, share, disposition,
                                   options | kSynchronous, nullptr, 0);
  if (status < 0) {
    SetErrorOf(calls, status);
    return INVALID_HANDLE_VALUE;
  }
  if (created) *created = io.Information == kFileCreated;
  return handle;
}

}  // namespace

HANDLE OpenBelow(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                 DWORD options, bool* created) {
  if (!folder) {
    if (created) *created = false;
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return Open(folder, name, access, share, disposition, options, created);
}

HANDLE OpenByNtName(const wchar_t* name, DWORD access, DWORD share, DWORD options) {
  if (!name || name[0] != L'\\') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return Open(nullptr, name, access, share, kOpen, options, nullptr);
}

bool MappedFileName(const void* address, wchar_t* name, size_t capacity) {
  const Calls& calls = Ntdll();
  if (!calls.queryMemory || !name || capacity == 0) return false;
  name[0] = 0;
  // The answer is a counted string followed by its characters: room for a name
  // of kMaxMappedName characters, well beyond the longest path without the long
  // form (a fixed MAX_PATH answer, as some systems' K32GetMappedFileNameW keeps,
  // cuts a 259-character path once its device name is in front).
  constexpr size_t kMaxMappedName = 2048;
  union {
    UNICODE_STRING counted;
    unsigned char bytes[sizeof(UNICODE_STRING) + kMaxMappedName * sizeof(wchar_t)];
  } answer;
  SIZE_T length = 0;
  const LONG status = calls.queryMemory(GetCurrentProcess(), address, kMappedFileName, &answer,
                                        sizeof(answer), &length);
  if (status < 0) {
    SetErrorOf(calls, status);
    return false;
  }
  const size_t n = answer.counted.Length / sizeof(wchar_t);
  if (!answer.counted.Buffer || n == 0 || n >= capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  for (size_t i = 0; i < n; ++i) name[i] = answer.counted.Buffer[i];
  name[n] = 0;
  return true;
}

bool RenameBelow(HANDLE file, HANDLE folder, const wchar_t* name) {
  const Calls& calls = Ntdll();
  const size_t n = name ? std::wcslen(name) : 0;
  // The information carries the name after its fixed part; a payload name plus
  // the aside suffix is far below this.
  constexpr size_t kMaxName = 1024;
  if (!calls.setInformation || n == 0 || n > kMaxName) {
    SetLastError(calls.setInformation ? ERROR_INVALID_PARAMETER : ERROR_PROC_NOT_FOUND);
    return false;
  }
  // The byte array gives the structure room for the longest name behind it, and the union keeps it
  // aligned for the structure.
  union {
    FILE_RENAME_INFORMATION info;
    unsigned char bytes[sizeof(FILE_RENAME_INFORMATION) + kMaxName * sizeof(wchar_t)];
  } buffer;
  std::memset(&buffer, 0, sizeof(buffer));
  buffer.info.ReplaceIfExists = FALSE;
  buffer.info.RootDirectory = folder;
  // In bytes, without a terminator: a name of 10 characters gives 20. The whole buffer's size is
  // passed below, so this field alone tells where the name ends.
  buffer.info.FileNameLength = static_cast<ULONG>(n * sizeof(wchar_t));
  std::memcpy(buffer.info.FileName, name, n * sizeof(wchar_t));
  IO_STATUS_BLOCK io = {};
  const LONG status = calls.setInformation(file, &io, &buffer.info, sizeof(buffer), kRenameInformation);
  if (status < 0) {
    SetErrorOf(calls, status);
    return false;
  }
  return true;
}

bool FileIndex(HANDLE file, ULONGLONG& index) {
  const Calls& calls = Ntdll();
  if (!calls.queryInformation) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  LARGE_INTEGER internal = {};  // FILE_INTERNAL_INFORMATION: its IndexNumber
  IO_STATUS_BLOCK status = {};
  const LONG result = calls.queryInformation(file, &status, &internal, sizeof(internal),
                                             kInternalInformation);
  if (result < 0) {
    SetErrorOf(calls, result);
    return false;
  }
  index = static_cast<ULONGLONG>(internal.QuadPart);
  return true;
}

}  // namespace nt

#include "engine/programs/held_file.h"

#include <cstring>

#include "engine/file_calls.h"
#include "engine/payload/payload_source.h"
#include "manifest/manifest.h"

namespace {

// The start-up information of every bounded child: the normal show state.
template <typename StartupInfo>
StartupInfo NormalWindowStartup() {
  StartupInfo startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  return startup;
}

// The bytes of the resource: a missing one stands for an empty file.
bool ResourceBytes(WORD id, const wchar_t* type, const unsigned char*& bytes, DWORD& size) {
  bytes = nullptr;
  size = 0;
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!found) return true;
  HGLOBAL loaded = LoadResource(nullptr, found);
  bytes = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  size = SizeofResource(nullptr, found);
  return bytes != nullptr;
}

bool SameBytes(HANDLE file, const unsigned char* bytes, DWORD size) {
  LARGE_INTEGER fileSize = {};
  if (!GetFileSizeEx(file, &fileSize) || fileSize.QuadPart != size) return false;
  unsigned char chunk[16384];  // read buffer
  DWORD offset = 0;
  while (offset < size) {
    DWORD want = size - offset < sizeof(chunk) ? size - offset : static_cast<DWORD>(sizeof(chunk));
    DWORD got = 0;
    if (!fileio::Read(file, chunk, want, &got, nullptr) || got != want ||
        std::memcmp(chunk, bytes + offset, got) != 0)
      return false;
    offset += got;
  }
  return true;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x = {}, y = {};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// The suspended process runs only while its file is still the held one;
// otherwise it ends before its first instruction.
bool ResumeIfHeld(const HeldFile& program, const PROCESS_INFORMATION& process, DWORD waitMs) {
  bool held = program.StillAtItsPath() && program.BytesStill();
  if (held) {
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, waitMs);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return held;
}

bool SameLetters(const char* a, const char* b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (; *a && *b; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  return *a == *b;
}

}  // namespace

HeldFile::~HeldFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool HeldFile::Hold(const wchar_t* path, WORD id, const wchar_t* type) {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!path_.assign(path)) {
    path_.clear();
    return false;
  }
  // Sharing reading only: a writer or deleter that came first makes the open
  // fail; one that comes later is refused until the handle goes.
  id_ = id;
  type_ = type;
  HANDLE file = fileio::Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL);
  if (file != INVALID_HANDLE_VALUE && SameAsResource(file)) {
    handle_ = file;
    if (StillAtItsPath()) return true;
    handle_ = INVALID_HANDLE_VALUE;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return false;
}

// The file's bytes from its start against the resource's, or as the payload
// source judges its files (a compressed payload's file against its digest).
bool HeldFile::SameAsResource(HANDLE file) const {
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  switch (CheckWrittenPayload(file, id_, type_)) {
    case WrittenCheck::kSame: return true;
    case WrittenCheck::kNotSame: return false;
    case WrittenCheck::kByResource: break;
  }
  const unsigned char* bytes = nullptr;
  DWORD size = 0;
  return ResourceBytes(id_, type_, bytes, size) && SameBytes(file, bytes, size);
}

bool HeldFile::BytesStill() const {
  return handle_ != INVALID_HANDLE_VALUE && SameAsResource(handle_);
}

bool HeldFile::StillAtItsPath() const {
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  // Only the attributes are asked for, so the held file's sharing admits it.
  HANDLE now = fileio::Open(path_.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL);
  if (now == INVALID_HANDLE_VALUE) return false;
  bool same = SameFile(handle_, now);
  CloseHandle(now);
  return same;
}

namespace {

bool RunHeldProgram(const HeldFile& program, const wchar_t* commandLine, DWORD waitMs) {
  FixedWStr<1200> writable;
  if (!program.StillAtItsPath()) return false;
  fileio::Checkpoint(fileio::Point::kRunChecked);
  if (commandLine && !writable.assign(commandLine)) return true;
  STARTUPINFOW startup = NormalWindowStartup<STARTUPINFOW>();
  PROCESS_INFORMATION process = {};
  return !CreateProcessW(program.path(), commandLine ? writable.data() : nullptr, nullptr, nullptr,
                         FALSE,
                         CREATE_NEW_CONSOLE | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                         &process) ||
         ResumeIfHeld(program, process, waitMs);
}

}  // namespace

bool RunWrittenProgram(const wchar_t* path, WORD id, const wchar_t* type,
                       const wchar_t* commandLine, DWORD waitMs) {
  HeldFile held;
  return held.Hold(path, id, type) && RunHeldProgram(held, commandLine, waitMs);
}

bool PayloadResourceId(const char* relative, WORD& id) {
  ListView list = View(kManifest.payloadList);
  for (int i = 0; i < list.count; ++i) {
    if (SameLetters(list.records[i], relative)) {
      id = static_cast<WORD>(kPayloadFirstId + i);
      return true;
    }
  }
  return false;
}

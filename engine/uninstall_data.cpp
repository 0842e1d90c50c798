#include "engine/uninstall_data.h"

#include <windows.h>
#include <share.h>

#include <cstdio>
#include <cstring>

#include "base/system_library.h"
#include "base/text.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/held_file.h"
#include "engine/install_log.h"
#include "engine/path_logic.h"
#include "manifest/manifest.h"

namespace {
using EncodeFn = int(WINAPI*)(char* out, int* outLength, const char* in, int inLength, int one,
                              int zero);

// Copies text into a zero-filled record, never past its last byte, so every
// record keeps at least one terminating zero.
template <size_t N>
void FillRecord(char (&record)[N], const char* text, const char* suffix = "") {
  std::memset(record, 0, N);
  FixedStr<N> bounded;
  // A name that does not fit with its suffix leaves the record empty, which the
  // reader of the header takes for no name at all, never for a cut one.
  if (!bounded.assign(text) || !bounded.append(suffix)) bounded.clear();
  std::memcpy(record, bounded.c_str(), bounded.length());
}
}  // namespace

bool WriteUninstallData(const wchar_t* dir) {
  InstallLog log(InstallLog::kStartAfresh);
  PathW path;
  if (!path.assign(dir) || !path.append(L"\\uninstall.dat")) {
    log.Write(LogLine::kUninstallDataTooLong);
    return false;
  }
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) log.Write(LogLine::kPathFileExists);
  // A new file: what stands at the name (an old copy, a hard or symbolic link to
  // a user's document) is removed first, never written through.
  HANDLE data = CreateNewFile(path.c_str());
  long openError = data != INVALID_HANDLE_VALUE ? 0 : static_cast<long>(GetLastError());
  log.Write(LogLine::kUninstallDataPath, path.c_str());
  if (data == INVALID_HANDLE_VALUE) {
    log.Write(LogLine::kOpenFailed);
    log.Write(LogLine::kErrorCode, openError);
    return false;
  }
  log.Write(LogLine::kCreateFileSucceed);
  // The whole file, composed first and written at once.
  char record1[64];   // on-disk record
  char record2[128];  // on-disk record
  FillRecord(record1, kManifest.shortcutName, ".lnk");
  FillRecord(record2, kManifest.displayName);
  char bytes[sizeof(record1) + sizeof(record2) + 128 * kUninstallCommandCount];  // the file
  std::memcpy(bytes, record1, sizeof(record1));
  std::memcpy(bytes + sizeof(record1), record2, sizeof(record2));
  ListView commands = View(kManifest.uninstallCommands);
  size_t size = 192;
  for (int i = 0; i < commands.count && i < kUninstallCommandCount; ++i) {
    // Each entry is a zero-filled 260-byte field; its first 128 bytes go out.
    // An entry of 128 bytes or more would lose its terminator: cut it one byte
    // earlier so the uninstaller always reads a terminated text.
    std::memcpy(bytes + size, commands.records[i], 128);
    bytes[size + 127] = 0;
    size += 128;
  }
  DWORD written = 0;
  bool ok = fileio::Write(data, bytes, static_cast<DWORD>(size), &written);
  DWORD error = ok ? (written == size ? ERROR_SUCCESS : ERROR_HANDLE_DISK_FULL) : GetLastError();
  if (error == ERROR_SUCCESS && !fileio::Flush(data)) error = GetLastError();
  if (error != ERROR_SUCCESS) {
    // A cut file would tell the uninstaller and the next install half a story.
    fileio::DeleteOnClose(data);
  }
  if (!CloseHandle(data) && error == ERROR_SUCCESS) error = GetLastError();
  if (error != ERROR_SUCCESS) {
    log.Write(LogLine::kWriteFailed);
    log.Write(LogLine::kErrorCode, static_cast<long>(error));
  }
  Sleep(200);
  return error == ERROR_SUCCESS;
}

namespace {
// tagcode.dll's own dependencies stand beside it (the C++ runtime, libcrypto).
// The process's default DLL directories (System32 only, set at start) are the
// search path of every load that names no LOAD_LIBRARY_SEARCH_* flag, so the
// library's folder is named here. A system without these flags (Windows 7
// before its loader update, told by the missing AddDllDirectory) gets the
// library's folder through the altered search path instead.
HMODULE LoadEncoderLibrary(const wchar_t* path) {
  using AddDirFn = void*(WINAPI*)(const wchar_t*);
  if (GetProc<AddDirFn>(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory"))
    return LoadLibraryExW(path, nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
}  // namespace

bool WriteSalesIdentifier(const wchar_t* dir) {
  char modulePath[MAX_PATH + 1] = "";  // API out-buffer
  DWORD n = GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  FixedStr<300> id;
  if (!ExtractSalesIdentifier(modulePath, id)) return false;

  PathW config, library, output;
  if (!config.assign(dir) || !config.append(L"\\config")) return false;
  DWORD attributes = GetFileAttributesW(config.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    fileio::MakeDirectory(config.c_str());
  if (!library.assign(dir) || !library.append(L"\\tagcode.dll")) return false;
  // Loaded by full path from the target directory, and only as the payload's
  // own bytes, held from the check until it is loaded: code of anybody else's
  // would run inside the elevated installer. It stays loaded.
  WORD libraryId = 0;
  HeldFile held;
  if (!PayloadResourceId("tagcode.dll", libraryId) || !held.Hold(library.c_str(), libraryId, L"IDV")) {
    InstallLog().Write(LogLine::kNotAsWritten, library.c_str());
    return false;
  }
  // The line names the library but no error code: Wine 8 reports none of its
  // own when a library the encoder imports refuses to load.
  HMODULE tagcode = LoadEncoderLibrary(library.c_str());
  if (!tagcode) {
    InstallLog().Write(LogLine::kSalesIdNotWritten, library.c_str());
    return false;
  }
  auto encode = GetProc<EncodeFn>(tagcode, "drovan_encode");
  char buffer[500] = {};  // the encoder's 500-byte out-buffer
  int length = 500;
  if (!encode || encode(buffer, &length, id.c_str(), static_cast<int>(id.length()), 1, 0) != 0) {
    InstallLog().Write(LogLine::kSalesIdNotWritten, library.c_str());
    return false;
  }
  if (!output.assign(config) || !output.append(L"\\subSalesID.txt")) return false;
  // A new file, never written through a link standing at its path.
  if (InspectEntry(output.c_str()) != EntryKind::kMissing && !DeleteEntry(output.c_str()))
    return false;
  FILE* file = _wfsopen(output.c_str(), L"wt", _SH_DENYNO);
  if (file && buffer[0] != 0 && length > 0)
    std::fwrite(buffer, 1, static_cast<size_t>(length < 500 ? length : 500), file);
  if (file) std::fclose(file);
  return true;
}

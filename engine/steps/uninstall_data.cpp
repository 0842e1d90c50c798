#include "engine/steps/uninstall_data.h"

#include <windows.h>

#include <cstring>

#include "base/text.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/install_dir/install_directory.h"
#include "engine/install_log.h"
#include "engine/install_dir/path_logic.h"
#include "manifest/manifest.h"

namespace {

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

bool WriteUninstallData(const wchar_t* dir, InstallDirectory& door) {
  InstallLog log(InstallLog::kStartAfresh);
  PathW path;
  if (!path.assign(dir) || !path.append(L"\\uninstall.dat")) {
    log.Write(LogLine::kUninstallDataTooLong);
    return false;
  }
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) log.Write(LogLine::kPathFileExists);
  // A new file: what stands at the name (an old copy, a hard or symbolic link to
  // a user's document) is removed first, never written through. It is made below
  // the held directory, wherever the directory's name leads by now.
  bool created = false;
  HANDLE data = door.NewFile(nullptr, L"uninstall.dat", path.c_str(), created);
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

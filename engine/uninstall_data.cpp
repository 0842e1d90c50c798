#include "engine/uninstall_data.h"

#include <windows.h>
#include <share.h>

#include <cstdio>
#include <cstring>

#include "base/system_library.h"
#include "base/text.h"
#include "engine/file_ops.h"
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

void WriteUninstallData(const wchar_t* dir) {
  InstallLog log(InstallLog::kStartAfresh);
  PathW path;
  if (!path.assign(dir) || !path.append(L"\\uninstall.dat")) {
    log.Write(LogLine::kUninstallDataTooLong);
    return;
  }
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    log.Write(LogLine::kPathFileExists);
    DeleteEntry(path.c_str());
  }
  FILE* data = _wfsopen(path.c_str(), L"wb", _SH_DENYNO);
  long openError = data ? 0 : static_cast<long>(GetLastError());
  log.Write(LogLine::kUninstallDataPath, path.c_str());
  if (!data) {
    log.Write(LogLine::kOpenFailed);
    log.Write(LogLine::kErrorCode, openError);
    return;
  }
  log.Write(LogLine::kCreateFileSucceed);
  char record1[64];   // on-disk record
  char record2[128];  // on-disk record
  FillRecord(record1, kManifest.shortcutName, ".lnk");
  FillRecord(record2, kManifest.displayName);
  bool written = std::fwrite(record1, 1, sizeof(record1), data) == sizeof(record1) &&
                 std::fwrite(record2, 1, sizeof(record2), data) == sizeof(record2);
  ListView commands = View(kManifest.uninstallCommands);
  for (int i = 0; i < commands.count; ++i) {
    // Each entry is a zero-filled 260-byte field; its first 128 bytes go out.
    // An entry of 128 bytes or more would lose its terminator: cut it one byte
    // earlier so the uninstaller always reads a terminated text.
    char record[128];  // on-disk record
    std::memcpy(record, commands.records[i], sizeof(record));
    record[127] = 0;
    written = written && std::fwrite(record, 1, sizeof(record), data) == sizeof(record);
  }
  // A full drive shows only when the buffered bytes go out at the close.
  written = std::fclose(data) == 0 && written;
  if (!written) {
    long error = static_cast<long>(GetLastError());
    log.Write(LogLine::kWriteFailed);
    log.Write(LogLine::kErrorCode, error);
  }
  Sleep(200);
}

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
    CreateDirectoryW(config.c_str(), nullptr);
  if (!library.assign(dir) || !library.append(L"\\tagcode.dll")) return false;
  // Loaded by full path from the target directory; it stays loaded.
  HMODULE tagcode = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!tagcode) return false;
  auto encode = GetProc<EncodeFn>(tagcode, "drovan_encode");
  if (!encode) return false;
  char buffer[500] = {};  // the encoder's 500-byte out-buffer
  int length = 500;
  if (encode(buffer, &length, id.c_str(), static_cast<int>(id.length()), 1, 0) != 0) return false;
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

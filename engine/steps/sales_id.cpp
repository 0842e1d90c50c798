#include "engine/steps/sales_id.h"

#include <windows.h>

#include <cstdio>

#include "base/system_library.h"
#include "base/text.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/programs/held_file.h"
#include "engine/install_dir/install_directory.h"
#include "engine/install_log.h"
#include "engine/install_dir/path_logic.h"
#include "manifest/manifest.h"

namespace {
using EncodeFn = int(WINAPI*)(char* out, int* outLength, const char* in, int inLength, int one,
                              int zero);

// The encoder library's own dependencies stand beside it (the C++ runtime, libcrypto).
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

namespace {

// The encoder's text as the C runtime's text mode writes it: each "\n" as "\r\n".
bool WriteText(HANDLE file, const char* text, int length) {
  char out[1000];  // twice the encoder's 500-byte out-buffer
  int n = 0;
  for (int i = 0; i < length && i < 500; ++i) {
    if (text[i] == '\n') out[n++] = '\r';
    out[n++] = text[i];
  }
  return fileio::WriteWhole(file, out, static_cast<DWORD>(n));
}

// The identifier the installer's own file name carries. Only the name's part after
// the last backslash can hold it, so that part is taken from the wide path, asked for
// at any length, and made narrow text in the system's ANSI code page as the narrow
// call would give it: a narrow answer is cut at 260 bytes, and an installer started
// from a deeper folder would lose the name with its identifier.
bool OwnSalesIdentifier(FixedStr<300>& id) {
  static wchar_t path[32768];  // the longest path Windows knows; one step per process
  const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
  if (n == 0 || n >= 32768) return false;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\') name = p + 1;
  char narrow[1024] = "";  // a name is at most 255 units, each at most four bytes
  if (WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr) == 0)
    return false;
  return ExtractSalesIdentifier(narrow, id);
}

}  // namespace

bool WriteSalesIdentifier(const wchar_t* dir, InstallDirectory& door) {
  FixedStr<300> id;
  if (!OwnSalesIdentifier(id)) return false;

  PathW config, library, output, libraryName;
  if (!config.assign(dir) || !config.append(L"\\config") || !output.assign(config) ||
      !output.append(L"\\subSalesID.txt") ||
      !GbkToWide(kManifest.encoderLibraryFileName, libraryName) || !library.assign(dir) ||
      !library.append(L'\\') || !library.append(libraryName))
    return false;
  // config\ made or opened below the held directory, found to be its own entry (not
  // a link), and held through that very handle.
  JudgedDir folder;
  if (!door.HoldFolder(folder, config, config.length() - 7)) {
    InstallLog().Write(LogLine::kSalesIdNotWritten, output.c_str());
    return false;
  }
  // Loaded by full path from the target directory, and only as the payload's
  // own bytes, held from the check until it is loaded: code of anybody else's
  // would run inside the elevated installer. It stays loaded.
  WORD libraryId = 0;
  HeldFile heldLibrary;
  if (!PayloadResourceId(kManifest.encoderLibraryFileName, libraryId) ||
      !door.HoldLibrary(heldLibrary, library.c_str(), libraryId)) {
    InstallLog().Write(LogLine::kNotAsWritten, library.c_str());
    return false;
  }
  // The line names the library but no error code: Wine 8 reports none of its
  // own when a library the encoder imports refuses to load.
  fileio::Checkpoint(fileio::Point::kLibraryChecked);
  HMODULE tagcode = LoadEncoderLibrary(library.c_str());
  // What was loaded is read once more through the held handle: a system that
  // lets a writer past the hold (Wine, for a program outside it) may have had the
  // library's bytes changed between the check and the load. Its code is then
  // never called.
  if (tagcode && !heldLibrary.BytesStill()) {
    FreeLibrary(tagcode);
    InstallLog().Write(LogLine::kNotAsWritten, library.c_str());
    return false;
  }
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
  // A new file below the held folder, never written through a link at its name.
  bool created = false;
  HANDLE file = folder.CreateFileBelow(folder.handle(), L"subSalesID.txt", created);
  if (file == INVALID_HANDLE_VALUE) {
    InstallLog().Write(LogLine::kSalesIdNotWritten, output.c_str());
    return false;
  }
  // The encoder's bytes as the runtime's text mode wrote them; none when it gave none.
  const bool whole = buffer[0] == 0 || length <= 0 || WriteText(file, buffer, length);
  // Where the folder's name no longer leads to the folder written (swapped since its
  // check), the file does not stay there.
  const bool ok = door.KeepWritten(folder, file, whole);
  if (!ok) InstallLog().Write(LogLine::kSalesIdNotWritten, output.c_str());
  return ok;
}

/*
 * Deletes the desktop links and Uninstall registry keys that an earlier installation left, using
 * two names read from the uninstaller data file in its directory. ReadHeader runs afresh for each
 * cleanup, so that file must still be the earlier installation's when either one is called. Failed
 * deletions are ignored, and without a readable file nothing is deleted.
 */
#include "engine/previous_install.h"

#include <windows.h>
#include <shlobj.h>

#include "base/text.h"
#include "engine/header_record.h"
#include "engine/install_state.h"
#include "engine/path_logic.h"
#include "engine/registry.h"
#include "engine/shortcuts.h"

namespace {

struct Header {
  PathW record1;  // 64 bytes on disk
  PathW record2;  // 128 bytes on disk
};

void ConvertRecord(const char* text, PathW& out) {
  if (!GbkToWide(text, out)) out.clear();
}

// unins000.dat wins over uninstall.dat; both start with the same two text
// fields (header_record.h). Missing bytes read as empty records.
void ReadHeader(const wchar_t* dir, Header& header) {
  PathW path;
  const wchar_t* names[] = {L"\\unins000.dat", L"\\uninstall.dat"};
  bool found = false;
  for (const wchar_t* name : names) {
    if (path.assign(dir) && path.append(name) &&
        GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      found = true;
      break;
    }
  }
  if (!found) return;
  char bytes[kHeaderSize] = {};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that exists but cannot be opened leaves both records empty; the other name is not
  // tried.
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD got = 0;
  ReadFile(file, bytes, sizeof(bytes), &got, nullptr);
  CloseHandle(file);
  HeaderRecords records;
  SplitHeaderRecords(bytes, got, records);
  ConvertRecord(records.record1.c_str(), header.record1);
  ConvertRecord(records.record2.c_str(), header.record2);
}

void DeleteInFolder(const PathW& folder, const wchar_t* name, const wchar_t* suffix) {
  PathW path;
  // A path that does not fit is skipped, since a cut one could name another file.
  if (path.assign(folder) && path.append(L'\\') && path.append(name) && path.append(suffix))
    DeleteFileW(path.c_str());
}

}  // namespace

void RemovePreviousDesktopLinks() {
  PathW dir;
  if (!GbkToWide(installState.targetDir.c_str(), dir)) return;
  Header header;
  ReadHeader(dir.c_str(), header);
  if (header.record1.empty() && header.record2.empty()) return;
  PathW desktop = GetShellFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
  if (desktop.empty()) return;
  const wchar_t* r1 = header.record1.c_str();
  // record1 is used as a whole file name, while record2 lacks its extension: "Drovan" deletes
  // "Drovan.lnk".
  if (IsDesktopLinkRecord(r1)) DeleteInFolder(desktop, r1, L"");
  if (IsUsableRecord(header.record2.c_str()))
    DeleteInFolder(desktop, header.record2.c_str(), L".lnk");
}

void RemovePreviousUninstallEntries(const wchar_t* dir) {
  Header header;
  ReadHeader(dir, header);
  // An empty record2 must stop here, or the key path would be the bare Uninstall prefix with no
  // product name.
  if (IsUsableRecord(header.record2.c_str())) DeleteUninstallKeys(header.record2.c_str());
}

void DeleteUninstallKeys(const wchar_t* name) {
  FixedWStr<1000> key;
  if (!key.assign(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") ||
      !key.append(name))
    return;
  // RegDeleteKeyExW removes only a key without subkeys, in the given view.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), kRegView, 0);
  // The name "Drovan" removes the keys "Drovan" and "Drovan_is1"; the second is tried even when
  // the first is absent.
  if (key.append(L"_is1")) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), kRegView, 0);
}

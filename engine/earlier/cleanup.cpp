#include "engine/earlier/cleanup.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "base/text.h"
#include "engine/detect/machine_facts.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/earlier/header_record.h"
#include "engine/install_dir/path_logic.h"
#include "engine/registry_read.h"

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
  char bytes[kHeaderSize] = {};  // the on-disk header
  HANDLE file = fileio::Open(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD got = 0;
  if (!fileio::Read(file, bytes, sizeof(bytes), &got, nullptr)) got = 0;
  CloseHandle(file);
  HeaderRecords records;
  SplitHeaderRecords(bytes, got, records);
  ConvertRecord(records.record1.c_str(), header.record1);
  ConvertRecord(records.record2.c_str(), header.record2);
}

bool EndsWithLnk(const wchar_t* path) {
  size_t n = 0;
  while (path[n]) ++n;
  if (n < 4) return false;
  const wchar_t* ext = path + n - 4;
  auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
  return ext[0] == L'.' && fold(ext[1]) == L'l' && fold(ext[2]) == L'n' && fold(ext[3]) == L'k';
}

// The target of a shell link, or empty when the file is no link.
PathW LinkTarget(const wchar_t* linkPath) {
  PathW target;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(linkPath, STGM_READ))) {
    wchar_t path[PathW::kCapacity] = L"";  // API out-buffer
    // The item list is the link's own record of its target; GetPath may answer
    // from a narrow copy that lost characters outside the ANSI code page.
    LPITEMIDLIST items = nullptr;
    bool found = SUCCEEDED(link->GetIDList(&items)) && items && SHGetPathFromIDListW(items, path);
    if (items) CoTaskMemFree(items);
    if (!found)
      found = link->GetPath(path, static_cast<int>(PathW::kCapacity), nullptr, SLGP_RAWPATH) == S_OK;
    if (!found || !target.assign(path)) target.clear();
  }
  if (file) file->Release();
  if (link) link->Release();
  return target;
}

// Deletes folder\name+suffix only when it is a shell link whose target lies
// directly in the install directory: record texts come from a file anybody could have
// written, and Windows drops trailing dots and blanks, so "report.docx. . ."
// would name a document.
void DeleteLinkInFolder(const PathW& folder, const wchar_t* name, const wchar_t* suffix,
                        const wchar_t* installDir) {
  PathW path;
  if (!path.assign(folder) || !path.append(L'\\') || !path.append(name) || !path.append(suffix))
    return;
  wchar_t resolved[PathW::kCapacity] = L"";  // API out-buffer
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(PathW::kCapacity), resolved, nullptr);
  if (n == 0 || n >= PathW::kCapacity || !EndsWithLnk(resolved)) return;
  // Still directly in the folder ("..", "." as a record name lead elsewhere).
  if (!IsPathInside(resolved, folder.c_str())) return;
  size_t slash = n;
  while (slash > 0 && resolved[slash - 1] != L'\\') --slash;
  if (slash == 0 || slash - 1 != folder.length()) return;
  PathW target = LinkTarget(resolved);
  // Our links name a program directly in the install directory; a link to a
  // program in a folder below it is another product's.
  if (!target.empty() && IsDirectlyIn(target.c_str(), installDir)) DeleteEntry(resolved);
}

// An Uninstall key belongs to the install in dir when its InstallLocation is dir
// itself or its uninstall command (quoted or not) names a program directly in
// dir: a product installed in a parent of dir, or in a folder below it, is
// another product.
bool KeyPointsInto(const wchar_t* subKey, const wchar_t* dir) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ | kRegView, &key) != ERROR_SUCCESS)
    return false;
  PathW location;
  PathW command;
  ReadKeyString(key, L"InstallLocation", location);  // no answer: empty
  ReadKeyString(key, L"UninstallString", command);
  RegCloseKey(key);
  if (!location.empty() && IsSameDir(location.c_str(), dir)) return true;
  // "C:\dir\Uninstall.exe" -s: the program's path is the quoted text; unquoted,
  // the program's path starts the text.
  PathW program;
  const wchar_t* text = command.c_str();
  if (*text == L'"') {
    const wchar_t* end = std::wcschr(++text, L'"');
    if (!program.assign(text, end ? static_cast<size_t>(end - text) : 0)) return false;
  } else if (!program.assign(command)) {
    return false;
  }
  return !program.empty() && IsDirectlyIn(program.c_str(), dir);
}

void DeleteKeyIfItPointsInto(const wchar_t* subKey, const wchar_t* dir) {
  // RegDeleteKeyExW removes only a key without subkeys, in the given view.
  if (KeyPointsInto(subKey, dir)) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, subKey, kRegView, 0);
}

}  // namespace

void RemovePreviousDesktopLinks(const InstallDirs& dirs, const MachineFacts& facts) {
  Header header;
  ReadHeader(dirs.wideAsGiven.c_str(), header);
  if (header.record1.empty() && header.record2.empty()) return;
  const PathW& desktop = facts.commonDesktop;
  if (desktop.empty()) return;
  HRESULT init = CoInitialize(nullptr);
  const wchar_t* r1 = header.record1.c_str();
  if (IsDesktopLinkRecord(r1)) DeleteLinkInFolder(desktop, r1, L"", dirs.wide.c_str());
  if (IsUsableRecord(header.record2.c_str()))
    DeleteLinkInFolder(desktop, header.record2.c_str(), L".lnk", dirs.wide.c_str());
  if (SUCCEEDED(init)) CoUninitialize();
}

void RemovePreviousUninstallEntries(const wchar_t* dir) {
  Header header;
  ReadHeader(dir, header);
  if (IsUsableRecord(header.record2.c_str())) DeleteUninstallKeys(header.record2.c_str(), dir);
}

void DeleteUninstallKeys(const wchar_t* name, const wchar_t* dir) {
  RegistryKeyPath key;
  if (!UninstallKeyPath(key, name)) return;
  DeleteKeyIfItPointsInto(key.c_str(), dir);
  if (key.append(L"_is1")) DeleteKeyIfItPointsInto(key.c_str(), dir);
}

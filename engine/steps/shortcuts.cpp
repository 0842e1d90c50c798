#include "engine/steps/shortcuts.h"

#include <windows.h>
#include <lm.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <initializer_list>

#include "base/system_library.h"
#include "base/text.h"
#include "engine/detect/machine_facts.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/install_log.h"
#include "engine/nt_calls.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_dir/install_directory.h"
#include "engine/install_dir/path_logic.h"
#include "manifest/manifest.h"

namespace {

const wchar_t kQuickLaunch[] = L"\\Microsoft\\Internet Explorer\\Quick Launch";
const wchar_t kPinnedTaskbar[] = L"User Pinned\\TaskBar\\";

template <size_t N>
bool Join(FixedWStr<N>& out, std::initializer_list<const wchar_t*> parts) {
  out.clear();
  for (const wchar_t* part : parts)
    if (!out.append(part)) {
      out.clear();
      return false;
    }
  return true;
}

void InvokeVerb(const wchar_t* verb, const wchar_t* file) {
  ShellExecuteW(nullptr, verb, file, nullptr, nullptr, SW_HIDE);
}

// Windows major version from NetWkstaGetInfo level 100; 0 when unknown.
// netapi32 is not always taken from System32, so it is loaded from there by
// full path, never from the installer's own folder.
DWORD WindowsMajorVersion() {
  using GetInfoFn = NET_API_STATUS(WINAPI*)(LPWSTR, DWORD, LPBYTE*);
  using FreeFn = NET_API_STATUS(WINAPI*)(LPVOID);
  // netapi32: the Windows version for the taskbar pin; not imported, since it
  // is no KnownDLL and would be looked up next to the installer first.
  HMODULE netapi = LoadSystemLibrary(L"netapi32.dll");
  if (!netapi) return 0;
  auto getInfo = GetProc<GetInfoFn>(netapi, "NetWkstaGetInfo");
  auto freeBuffer = GetProc<FreeFn>(netapi, "NetApiBufferFree");
  DWORD major = 0;
  LPBYTE buffer = nullptr;
  if (getInfo && getInfo(nullptr, 100, &buffer) == 0 && buffer) {
    major = reinterpret_cast<WKSTA_INFO_100*>(buffer)->wki100_ver_major;
    if (freeBuffer) freeBuffer(buffer);
  }
  FreeLibrary(netapi);
  return major;
}

bool FileExists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder of a link file held as itself. The shell folder it lies in (the
// first `rootLength` characters of linkPath) is taken where the shell puts it
// (a profile folder may lie anywhere) but never through a link at its own name;
// every folder from there down to the link's is opened below its parent's
// handle and found to be its parent's own entry: a folder on the way swapped for
// a link since it was checked (a user's pinned-taskbar folder, or the folder
// above it, made a link to a folder of an administrator's) holds nothing. The
// link's name in `name`.
bool HoldLinkFolder(const wchar_t* linkPath, size_t rootLength, JudgedDir& folder,
                    const wchar_t*& name) {
  const wchar_t* slash = wcsrchr(linkPath, L'\\');
  PathW rootPath, folderPath;
  if (!slash || static_cast<size_t>(slash - linkPath) < rootLength ||
      !rootPath.assign(linkPath, rootLength) ||
      !folderPath.assign(linkPath, static_cast<size_t>(slash - linkPath)))
    return false;
  name = slash + 1;
  HANDLE root = fileio::Open(rootPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE |
                             FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (root == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool held = GetFileInformationByHandle(root, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    IsEntryItself(root, rootPath.c_str()) &&
                    folder.HoldBelow(root, folderPath.c_str(), rootLength, false, nullptr);
  CloseHandle(root);
  return held;
}

// The link files this run made (and the start menu group, when it made it), for
// taking back when the directory changed under the install.
struct MadeLinks {
  static constexpr int kCapacity = 8;  // the install makes 6
  PathW path[kCapacity];
  size_t rootLength[kCapacity];
  FileIdentity identity[kCapacity];
  int count;
  PathW group;  // empty: not made by this run
};
MadeLinks madeLinks;  // one install per process

// The link file at path, found to be its folder's own entry and `identity` (the
// very file this run wrote), deleted through its handle, its folder held as
// itself (HoldLinkFolder); a file another program put there since stays.
void DeleteLinkFile(const wchar_t* path, size_t rootLength, const FileIdentity* identity);

// An old link file deleted through a handle opened below its folder, the folder held
// as itself first (HoldLinkFolder): a folder swapped for a link since it was
// checked sends the delete nowhere. A link standing at the file's name is left to
// the new link's write, which never writes through it.
void DeleteLinkFile(const wchar_t* path, size_t rootLength) { DeleteLinkFile(path, rootLength, nullptr); }

void DeleteLinkFile(const wchar_t* path, size_t rootLength, const FileIdentity* identity) {
  JudgedDir held;
  const wchar_t* name = nullptr;
  if (!HoldLinkFolder(path, rootLength, held, name)) return;
  HANDLE entry = fileio::OpenBelow(held.handle(), name, DELETE | FILE_READ_ATTRIBUTES, kAllSharing,
                                   nt::kOpen, nt::kLinkItself | nt::kNotDirectory, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return;
  FileIdentity now = {};
  const bool ours = !identity || (IdentifyFile(entry, now) && SameIdentity(now, *identity));
  // Taken back when the folder's name leads elsewhere by then (Wine deletes by the
  // name the handle was opened with).
  if (ours && IsEntryBelow(entry, held.handle(), name) && !held.DeleteOpened(entry)) {
    // Not deleted: in use, or the folder changed.
  }
  CloseHandle(entry);
}

// Writes the link's bytes to linkPath as a new file: what stood there is
// removed first, never written through (a user's symbolic or hard link at the
// name would make the elevated installer write the file behind it), and a name
// that cannot be cleared gets no link.
void SaveAsNewFile(IPersistStream* persist, const wchar_t* linkPath, size_t rootLength) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return;
  HGLOBAL memory = nullptr;
  STATSTG stat = {};
  if (SUCCEEDED(persist->Save(stream, TRUE)) && SUCCEEDED(GetHGlobalFromStream(stream, &memory)) &&
      SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.HighPart == 0) {
    const void* bytes = GlobalLock(memory);
    // The link's folder is held as itself (HoldLinkFolder), and the file made below
    // that handle: a folder swapped for a link after it was checked (a user's
    // pinned-taskbar folder made a link to the all-users StartUp folder) sends
    // nothing there.
    JudgedDir held;
    const wchar_t* name = nullptr;
    bool created = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (bytes && HoldLinkFolder(linkPath, rootLength, held, name)) {
      fileio::Checkpoint(fileio::Point::kLinkFolderHeld);
      file = held.CreateFileBelow(held.handle(), name, created);
    }
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      bool ok = fileio::Write(file, bytes, stat.cbSize.LowPart, &written) &&
                written == stat.cbSize.LowPart;
      // A cut link is no link: removed again.
      if (!ok) fileio::DeleteOnClose(file);
      const int n = madeLinks.count;
      if (ok && n < MadeLinks::kCapacity && IdentifyFile(file, madeLinks.identity[n]) &&
          madeLinks.path[n].assign(linkPath)) {
        madeLinks.rootLength[n] = rootLength;
        ++madeLinks.count;
      }
      CloseHandle(file);
    }
    if (bytes) GlobalUnlock(memory);
  }
  stream->Release();
}

// A link goes into folder only when the folder, and every folder between it
// and the link, is a real folder: a profile folder the user made a link would
// send the elevated write into another folder.
bool InRealFolder(const PathW& folder, const PathW& linkPath) {
  return InspectEntry(folder.c_str()) == EntryKind::kPlain &&
         !CrossesLinkBelow(linkPath.c_str(), folder.length());
}

}  // namespace

void CreateShortcut(const wchar_t* target, const wchar_t* linkPath, size_t rootLength) {
  // A link never points at a file that is not there (a payload file that could
  // not be written).
  DWORD attributes = GetFileAttributesW(target);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  PathW workingDir;
  if (!workingDir.assign(target)) return;
  const wchar_t* slash = wcsrchr(workingDir.c_str(), L'\\');
  if (slash) workingDir.truncate(static_cast<size_t>(slash - workingDir.c_str()));

  HRESULT init = CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  IPersistStream* persist = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) {
    // No icon location: the shell shows the target's own icon.
    link->SetPath(target);
    link->SetWorkingDirectory(workingDir.c_str());
    link->SetShowCmd(SW_SHOWNORMAL);
    SaveAsNewFile(persist, linkPath, rootLength);
  }
  if (persist) persist->Release();
  if (link) link->Release();
  if (SUCCEEDED(init)) CoUninitialize();
}

void CreateStartMenuShortcuts(const InstallDirs& dirs, const MachineFacts& facts) {
  const PathW& dir = dirs.wide;
  PathW shortcutName, displayName, uninstaller;
  // The release's own names always fit; were one not to, no link is made.
  if (!GbkToWide(kManifest.shortcutName, shortcutName) ||
      !GbkToWide(kManifest.displayName, displayName) ||
      !GbkToWide(kManifest.uninstallerFileName, uninstaller))
    return;

  const PathW& programs = facts.commonPrograms;
  PathW group;
  if (programs.empty() || !Join(group, {programs.c_str(), L"\\", displayName.c_str()})) return;
  // Below the all-users Programs folder, which only administrators write.
  if (fileio::MakeDirectory(group.c_str()) && !madeLinks.group.assign(group)) madeLinks.group.clear();

  PathW target, link;
  if (Join(target, {dir.c_str(), L"\\drovan.exe"}) &&
      Join(link, {group.c_str(), L"\\", shortcutName.c_str(), L".lnk"}) && InRealFolder(programs, link))
    CreateShortcut(target.c_str(), link.c_str(), programs.length());
  if (Join(target, {dir.c_str(), L"\\LinkMedic.exe"}) &&
      Join(link, {group.c_str(), L"\\网络修复工具.lnk"}) && InRealFolder(programs, link))
    CreateShortcut(target.c_str(), link.c_str(), programs.length());
  if (Join(target, {dir.c_str(), L"\\", uninstaller.c_str()}) &&
      Join(link, {group.c_str(), L"\\卸载 ", displayName.c_str(), L".lnk"}) &&
      InRealFolder(programs, link))
    CreateShortcut(target.c_str(), link.c_str(), programs.length());
}

void CreateDesktopAndTaskbarShortcuts(const InstallDirs& dirs, const MachineFacts& facts) {
  const PathW& dir = dirs.wide;
  PathW shortcutName, target, linkName;
  bool targetOk = GbkToWide(kManifest.shortcutName, shortcutName) && Join(target, {dir.c_str(), L"\\drovan.exe"}) &&
                  Join(linkName, {shortcutName.c_str(), L".lnk"});
  if (!targetOk) return;

  HRESULT init = CoInitialize(nullptr);
  const PathW& appData = facts.appData;
  PathW quickLaunch, pinned, quickLink;
  if (!appData.empty() && Join(quickLaunch, {appData.c_str(), kQuickLaunch}) &&
      Join(pinned, {quickLaunch.c_str(), L"\\", kPinnedTaskbar, linkName.c_str()}) &&
      Join(quickLink, {quickLaunch.c_str(), L"\\", linkName.c_str()})) {
    // The verbs act on what the name leads to: only on a link file itself.
    const bool quickReal = InRealFolder(appData, quickLink);
    const bool pinnedReal = InRealFolder(appData, pinned);
    if (quickReal && FileExists(quickLink.c_str())) {
      if (InspectEntry(quickLink.c_str()) == EntryKind::kPlain)
        InvokeVerb(L"taskbarunpin", quickLink.c_str());
      DeleteLinkFile(quickLink.c_str(), appData.length());
      if (pinnedReal && FileExists(pinned.c_str())) {
        if (InspectEntry(pinned.c_str()) == EntryKind::kPlain)
          InvokeVerb(L"taskbarunpin", pinned.c_str());
        DeleteLinkFile(pinned.c_str(), appData.length());
      }
    }
    if (quickReal) {
      CreateShortcut(target.c_str(), quickLink.c_str(), appData.length());
      if (WindowsMajorVersion() < 10 && InspectEntry(quickLink.c_str()) == EntryKind::kPlain)
        InvokeVerb(L"taskbarpin", quickLink.c_str());
    }
    if (pinnedReal) {
      DeleteLinkFile(pinned.c_str(), appData.length());
      CreateShortcut(target.c_str(), pinned.c_str(), appData.length());
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();

  init = CoInitialize(nullptr);
  const PathW& desktop = facts.commonDesktop;
  PathW desktopLink;
  if (!desktop.empty() && Join(desktopLink, {desktop.c_str(), L"\\", linkName.c_str()}) &&
      InRealFolder(desktop, desktopLink)) {
    DeleteLinkFile(desktopLink.c_str(), desktop.length());
    CreateShortcut(target.c_str(), desktopLink.c_str(), desktop.length());
  }
  if (SUCCEEDED(init)) CoUninitialize();
}

void TakeBackLinks() {
  for (int i = madeLinks.count - 1; i >= 0; --i)
    DeleteLinkFile(madeLinks.path[i].c_str(), madeLinks.rootLength[i], &madeLinks.identity[i]);
  madeLinks.count = 0;
  // The group, below the all-users Programs folder (only administrators write
  // there), goes when nothing else is in it.
  if (!madeLinks.group.empty() && !DeleteEntry(madeLinks.group.c_str())) {
    // Not empty (a link of somebody else's) or held open: it stays.
  }
  madeLinks.group.clear();
}

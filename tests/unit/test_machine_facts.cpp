// Detect's record: each shell folder found where the shell puts it, nothing made
// while finding them, and the link steps writing into the folders found, never
// into folders they asked for again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "engine/detect/machine_facts.h"
#include "engine/earlier/cleanup.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/steps/shortcuts.h"
#include "manifest/manifest.h"

namespace {

const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kShellFoldersCache[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kScratch[] = L"C:\\dvunit_detect";

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeFolders(const std::wstring& path) {
  for (size_t k = 3; k <= path.size(); ++k)
    if (k == path.size() || path[k] == L'\\') CreateDirectoryW(path.substr(0, k).c_str(), nullptr);
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
}

void WriteProgram(const std::wstring& path) { WriteBytes(path, "MZ"); }

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(dir + L"\\" + name);
      else
        DeleteFileW((dir + L"\\" + name).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

// One registry value set for a test, and put back as it was when the test ends.
class ValueFor {
 public:
  ValueFor(HKEY root, const wchar_t* key, const wchar_t* name) : root_(root), key_(key), name_(name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root_, key_, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return;
    DWORD size = sizeof(data_);
    had_ = RegQueryValueExW(k, name_, nullptr, &type_, data_, &size) == ERROR_SUCCESS;
    size_ = size;
    RegCloseKey(k);
  }
  ~ValueFor() {
    HKEY k = nullptr;
    if (RegCreateKeyExW(root_, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
      return;
    if (had_)
      RegSetValueExW(k, name_, 0, type_, data_, size_);
    else
      RegDeleteValueW(k, name_);
    RegCloseKey(k);
  }
  void Set(const std::wstring& path) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root_, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name_, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }

 private:
  HKEY root_;
  const wchar_t* key_;
  const wchar_t* name_;
  bool had_ = false;
  DWORD type_ = REG_SZ;
  DWORD size_ = 0;
  BYTE data_[1024] = {};
};

// The three shell folders the steps use, pointed at folders of the test's own (the
// shell's cache of each as well, which it rewrites from the first).
struct RedirectedShellFolders {
  ValueFor programs{HKEY_LOCAL_MACHINE, kShellFolders, L"Common Programs"};
  ValueFor desktop{HKEY_LOCAL_MACHINE, kShellFolders, L"Common Desktop"};
  ValueFor appData{HKEY_CURRENT_USER, kShellFolders, L"AppData"};
  ValueFor programsCache{HKEY_LOCAL_MACHINE, kShellFoldersCache, L"Common Programs"};
  ValueFor desktopCache{HKEY_LOCAL_MACHINE, kShellFoldersCache, L"Common Desktop"};
  ValueFor appDataCache{HKEY_CURRENT_USER, kShellFoldersCache, L"AppData"};
  void Set(const std::wstring& base) {
    programs.Set(base + L"\\programs");
    desktop.Set(base + L"\\desktop");
    appData.Set(base + L"\\appdata");
  }
};

InstallDirs DirsOf(const char* dir) {
  const TargetDir target = JudgeTargetDir(dir);
  EXPECT_TRUE(target.allowed()) << dir;
  return target.forms;
}

std::wstring Wide(const char* gbk) {
  PathW out;
  EXPECT_TRUE(GbkToWide(gbk, out)) << gbk;
  return out.c_str();
}

TEST(DetectMachine, FindsEachShellFolderWhereTheShellPutsIt) {
  const std::wstring base = std::wstring(kScratch) + L"\\found";
  for (const wchar_t* folder : {L"\\programs", L"\\desktop", L"\\appdata"}) MakeFolders(base + folder);
  {
    RedirectedShellFolders shell;
    shell.Set(base);
    const MachineFacts facts = DetectMachine(DirsOf("C:\\dvunit_detect\\found\\dir"));
    EXPECT_EQ(std::wstring(facts.commonPrograms.c_str()), base + L"\\programs");
    EXPECT_EQ(std::wstring(facts.commonDesktop.c_str()), base + L"\\desktop");
    EXPECT_EQ(std::wstring(facts.appData.c_str()), base + L"\\appdata");
  }
  RemoveTree(kScratch);
}

// Detect changes nothing: shell folders that are not there are found empty and
// stay absent (the steps then make no link there, as without Detect), and the
// directory, not there either, is not made by it.
TEST(DetectMachine, MakesNoFolder) {
  RemoveTree(kScratch);
  const std::wstring base = std::wstring(kScratch) + L"\\missing";
  MachineFacts facts = {};
  {
    RedirectedShellFolders shell;
    shell.Set(base);
    facts = DetectMachine(DirsOf("C:\\dvunit_detect\\missing\\dir"));
  }
  EXPECT_TRUE(facts.commonPrograms.empty()) << facts.commonPrograms.c_str();
  EXPECT_TRUE(facts.commonDesktop.empty()) << facts.commonDesktop.c_str();
  EXPECT_TRUE(facts.appData.empty()) << facts.appData.c_str();
  EXPECT_FALSE(facts.earlierInstall);
  EXPECT_FALSE(Exists(kScratch));
  RemoveTree(kScratch);
}

// The link steps write where Detect's record says, whatever the shell would answer
// now: here the machine's own shell folders, which get none of the links.
TEST(LinkSteps, MakeTheirLinksInTheFoldersDetectFound) {
  const std::wstring base = std::wstring(kScratch) + L"\\links";
  const std::wstring dir = base + L"\\dir";
  const std::wstring pinned = base + L"\\appdata\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";
  MakeFolders(dir);
  MakeFolders(base + L"\\programs");
  MakeFolders(base + L"\\desktop");
  MakeFolders(pinned);
  const std::wstring uninstaller = Wide(kManifest.uninstallerFileName);
  for (const std::wstring& program : {std::wstring(L"drovan.exe"), std::wstring(L"LinkMedic.exe"), uninstaller})
    WriteProgram(dir + L"\\" + program);
  const MachineFacts real = DetectMachine(DirsOf("C:\\dvunit_detect\\links\\dir"));
  ASSERT_FALSE(real.commonDesktop.empty());
  ASSERT_FALSE(real.commonPrograms.empty());

  MachineFacts facts = real;
  ASSERT_TRUE(facts.commonPrograms.assign((base + L"\\programs").c_str()));
  ASSERT_TRUE(facts.commonDesktop.assign((base + L"\\desktop").c_str()));
  ASSERT_TRUE(facts.appData.assign((base + L"\\appdata").c_str()));
  const InstallDirs dirs = DirsOf("C:\\dvunit_detect\\links\\dir");
  CreateStartMenuShortcuts(dirs, facts);
  CreateDesktopAndTaskbarShortcuts(dirs, facts);

  const std::wstring display = Wide(kManifest.displayName);
  const std::wstring link = Wide(kManifest.shortcutName) + L".lnk";
  const std::wstring group = base + L"\\programs\\" + display;
  const std::vector<std::wstring> made = {
      group + L"\\" + link, group + L"\\\x7f51\x7edc\x4fee\x590d\x5de5\x5177.lnk",
      group + L"\\\x5378\x8f7d " + display + L".lnk", base + L"\\desktop\\" + link,
      base + L"\\appdata\\Microsoft\\Internet Explorer\\Quick Launch\\" + link,
      pinned + L"\\" + link};
  for (const std::wstring& path : made) EXPECT_TRUE(Exists(path)) << std::string(path.begin(), path.end());
  EXPECT_FALSE(Exists(std::wstring(real.commonDesktop.c_str()) + L"\\" + link));
  EXPECT_FALSE(Exists(std::wstring(real.commonPrograms.c_str()) + L"\\" + display));

  TakeBackLinks();
  for (const std::wstring& path : made) EXPECT_FALSE(Exists(path));
  RemoveTree(kScratch);
}

// An earlier install's desktop link is looked for on the desktop Detect found: the
// machine's own desktop, which holds a link of the same name into the directory
// too, keeps it.
TEST(EarlierCleanup, RemovesTheDesktopLinksFromTheDesktopDetectFound) {
  const std::wstring base = std::wstring(kScratch) + L"\\earlier";
  const std::wstring dir = base + L"\\dir", desktop = base + L"\\desktop";
  MakeFolders(dir);
  MakeFolders(desktop);
  WriteProgram(dir + L"\\drovan.exe");
  std::string header(192, '\0');
  header.replace(0, 7, "old.lnk");
  WriteBytes(dir + L"\\uninstall.dat", header);
  const InstallDirs dirs = DirsOf("C:\\dvunit_detect\\earlier\\dir");
  MachineFacts facts = DetectMachine(dirs);
  ASSERT_FALSE(facts.commonDesktop.empty());
  const std::wstring realLink = std::wstring(facts.commonDesktop.c_str()) + L"\\old.lnk";
  const std::wstring target = dir + L"\\drovan.exe";
  CreateShortcut(target.c_str(), realLink.c_str(), facts.commonDesktop.length());
  ASSERT_TRUE(facts.commonDesktop.assign(desktop.c_str()));
  CreateShortcut(target.c_str(), (desktop + L"\\old.lnk").c_str(), desktop.length());
  ASSERT_TRUE(Exists(realLink));
  ASSERT_TRUE(Exists(desktop + L"\\old.lnk"));

  RemovePreviousDesktopLinks(dirs, facts);
  EXPECT_FALSE(Exists(desktop + L"\\old.lnk"));
  EXPECT_TRUE(Exists(realLink));

  TakeBackLinks();
  EXPECT_FALSE(Exists(realLink));
  RemoveTree(kScratch);
}

}  // namespace

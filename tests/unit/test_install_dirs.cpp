// The install directory as the system resolves it, the previous install
// location the wizard proposes, and files replaced rather than written through.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/unit/scratch_files.h"
#include "engine/file_ops.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_state.h"
#include "engine/steps/registry.h"
#include "startup/target_dir.h"
#include "tests/unit/read_file.h"

namespace {

// This key lies under HKEY_LOCAL_MACHINE, so the test that writes it normally needs administrator
// rights. SetLocation creates it and the test deletes it again; both must pass kRegView, or they
// would work on different registry views.
const wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\x4e91\x68ad\x56fd\x9645\x7248";

TEST(JudgeTargetDir, JudgesTheFullPathTheSystemWouldUse) {
  SetCurrentDirectoryW(L"C:\\users");
  struct Case {
    const char* text;
    InstallDirVerdict verdict;
    // Expected resolved path; it is empty for each refused directory, so a refusal hands no path
    // on.
    const char* full;
  } cases[] = {
      {"C:\\Games\\DroVan", InstallDirVerdict::kAllowed, "C:\\Games\\DroVan"},
      {"C:\\Games\\DroVan. .", InstallDirVerdict::kAllowed, "C:\\Games\\DroVan"},
      {"rel\\DroVan", InstallDirVerdict::kAllowed, "C:\\users\\rel\\DroVan"},
      {"C:\\Games\\..\\x", InstallDirVerdict::kAllowed, "C:\\x"},
      {"C:\\Games\\..", InstallDirVerdict::kDriveRoot, ""},
      {"C:", InstallDirVerdict::kDriveRoot, ""},
      {"\\", InstallDirVerdict::kDriveRoot, ""},
      {"C:\\Windows\\Temp\\x", InstallDirVerdict::kWindowsDir, ""},
      {"c:/windows", InstallDirVerdict::kWindowsDir, ""},
      {"C:\\Games\\nul", InstallDirVerdict::kDeviceName, ""},
      {"", InstallDirVerdict::kEmpty, ""},
  };
  for (const Case& c : cases) {
    const TargetDir target = JudgeTargetDir(c.text);
    EXPECT_EQ(target.verdict, c.verdict) << c.text;
    EXPECT_STREQ(target.full.c_str(), c.full) << c.text;
  }
  // The directory, its separator and the longest text built on it fit 259
  // bytes: with the demo release that is the install event's command line,
  // "EventPost.exe BETA_INTL/4.4100.17710/0 install" in quotes (48 bytes).
  const size_t fits = 259 - 1 - 48;
  std::string longest = "C:";
  // Grows the path by components of at most 60 letters, so that only the total length is tested
  // and no single name is too long for the file system. The sizes run 2, 63, 124, 185, and the
  // last step adds a separator and 24 letters to reach exactly 210.
  while (longest.size() < fits)
    longest += "\\" + std::string(std::min<size_t>(60, fits - 1 - longest.size()), 'L');
  ASSERT_EQ(longest.size(), fits);
  const TargetDir fitting = JudgeTargetDir(longest.c_str());
  EXPECT_EQ(fitting.verdict, InstallDirVerdict::kAllowed);
  EXPECT_EQ(std::string(fitting.full.c_str()), longest);
  EXPECT_EQ(JudgeTargetDir((longest + "L").c_str()).verdict, InstallDirVerdict::kTooLong);
  // 210 + 48 = 258 bytes would still fit with a separator alone; the directory is refused because
  // the command line built on it would not.
  EXPECT_EQ(JudgeTargetDir((longest + std::string(48, 'L')).c_str()).verdict,
            InstallDirVerdict::kTooLong);
  SetCurrentDirectoryW(L"C:\\");
}

// One verdict yields four spellings. The slashed form ends in exactly one slash whether or not the
// input had a separator, the backslashed and wide forms end in none, and only wideAsGiven keeps
// the separator that was passed in.
TEST(JudgeTargetDir, OneSetOfFormsFromTheFullPath) {
  struct Case {
    const char* full;
    const char* slashed;
    const char* backslashed;
    const wchar_t* wide;
    const wchar_t* asGiven;
  } cases[] = {
      {"C:\\Games\\D", "C:/Games/D/", "C:\\Games\\D", L"C:\\Games\\D", L"C:\\Games\\D"},
      {"C:\\Games\\D\\", "C:/Games/D/", "C:\\Games\\D", L"C:\\Games\\D", L"C:\\Games\\D\\"},
      // "乗" ends in byte 0x5C: a character, no separator.
      {"C:\\DV\x81\x5c", "C:/DV\x81\x5c/", "C:\\DV\x81\x5c", L"C:\\DV\x4e57", L"C:\\DV\x4e57"},
  };
  for (const Case& c : cases) {
    const TargetDir target = JudgeTargetDir(c.full);
    ASSERT_TRUE(target.allowed()) << c.full;
    const InstallDirs& dirs = target.forms;
    EXPECT_STREQ(dirs.slashed.c_str(), c.slashed);
    EXPECT_STREQ(dirs.backslashed.c_str(), c.backslashed);
    EXPECT_STREQ(dirs.wide.c_str(), c.wide);
    EXPECT_STREQ(dirs.wideAsGiven.c_str(), c.asGiven);
  }
}

// Writes the value raw: size counts bytes and includes a terminator only if the caller counted
// one, which lets a case store an unterminated string. A failed ASSERT leaves this helper only,
// and the calling test runs on.
void SetLocation(DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0,
                            KEY_SET_VALUE | kRegView, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"InstallLocation", 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// The limit is on characters, not on stored bytes: 129 characters with a terminator and 130
// without one both take 260 bytes, yet only the first is accepted. The refused cases also cover a
// drive root, the Windows directory and text that has no exact code page 936 form.
TEST(LoadPreviousInstallLocation, ProposesOnlyWhatFitsAndMayBeInstalledInto) {
  InstallState run;
  std::wstring c129 = L"C:\\" + std::wstring(126, L'a');
  std::wstring c130 = L"C:\\" + std::wstring(127, L'b');
  std::wstring c10000 = L"C:\\" + std::wstring(9997, L'c');
  struct Case {
    std::wstring text;
    DWORD type;
    bool terminator;
    const char* proposed;  // null: the default stays
  } cases[] = {
      {L"E:\\Games\\DroVan\\", REG_SZ, true, "E:\\Games\\DroVan"},
      {L"E:\\DV\x4e57\\", REG_SZ, true, "E:\\DV\x81\x5c"},  // the trail byte stays
      {L"E:\\DV\x4e57", REG_SZ, true, "E:\\DV\x81\x5c"},
      {L"E:\\Bin", REG_BINARY, true, "E:\\Bin"},             // the type plays no part
      {c129, REG_SZ, true, nullptr},                         // checked below: 129 fit
      {c130, REG_SZ, false, nullptr},                        // 130 characters: too long too
      {c130, REG_SZ, true, nullptr},                         // 262 bytes: too long
      {c10000, REG_SZ, true, nullptr},
      {L"C:\\", REG_SZ, true, nullptr},
      {L"C:\\Windows\\System32", REG_SZ, true, nullptr},
      {L"C:\\Games\\\xf1x", REG_SZ, true, nullptr},  // "ñ" is no GBK text; never "n"
  };
  for (const Case& c : cases) {
    SetLocation(c.type, c.text.c_str(),
                static_cast<DWORD>((c.text.size() + (c.terminator ? 1 : 0)) * sizeof(wchar_t)));
    // The same state object serves every case, so it is reset and given a known default; otherwise
    // a path accepted in one case could pass for the result of the next.
    ResetInstallState(run);
    run.targetDir.clear();
    ASSERT_TRUE(run.targetDir.assign("C:\\Default"));
    bool replaced = LoadPreviousInstallLocation(run);
    std::string expected = c.proposed ? c.proposed : "C:\\Default";
    // The table marks c129 with null because its expected text is computed; this line turns that
    // case into an accepted one.
    if (c.text == c129) expected = "C:\\" + std::string(126, 'a');
    EXPECT_EQ(run.targetDir.c_str(), expected) << c.text.size();
    // The return value must agree with the state: true exactly when the default was replaced.
    EXPECT_EQ(replaced, expected != "C:\\Default");
  }
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, kRegView, 0);
}

// Creates the shared scratch folder on each call and ignores the failure when it already exists.
// The named entry itself is not created.
std::wstring Scratch(const wchar_t* name) {
  CreateDirectoryW(L"C:\\dvunit-links", nullptr);
  return std::wstring(L"C:\\dvunit-links\\") + name;
}

// Two names share one file here. Writing in place through payload.bin would also change
// document.txt, so the old name has to be detached before the resource is written.
TEST(WriteResourceToFile, ReplacesAHardLinkInsteadOfWritingThroughIt) {
  std::wstring doc = Scratch(L"document.txt"), link = Scratch(L"payload.bin");
  // CreateHardLinkW fails if the new name exists, so a link left by an aborted run is removed
  // first.
  DeleteFileW(link.c_str());
  HANDLE f = CreateFileW(doc.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, "mine", 4, &n, nullptr);
  CloseHandle(f);
  ASSERT_TRUE(CreateHardLinkW(link.c_str(), doc.c_str(), nullptr));
  // A hard link is an ordinary directory entry, not a reparse point, so inspection cannot tell it
  // from a plain file.
  EXPECT_EQ(InspectEntry(link.c_str()), EntryKind::kPlain);
  ASSERT_TRUE(WriteResourceToFile(7001, L"IDV", link.c_str(), nullptr));
  EXPECT_EQ(ReadFileBytes(doc.c_str()), "mine");
  EXPECT_NE(ReadFileBytes(link.c_str()), "mine");
  DeleteFileW(link.c_str());
  DeleteFileW(doc.c_str());
}

TEST(DeleteEntry, DeletesFilesAndEmptyFoldersAndSaysWhyNot) {
  std::wstring file = Scratch(L"gone.txt"), folder = Scratch(L"empty"), full = Scratch(L"full");
  // The handle is closed at once because it was opened without sharing, and an open handle would
  // make the later deletion fail.
  CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW(full.c_str(), nullptr);
  std::wstring inner = full + L"\\x.txt";
  CloseHandle(CreateFileW(inner.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_TRUE(DeleteEntry(file.c_str()));
  EXPECT_EQ(InspectEntry(file.c_str()), EntryKind::kMissing);
  EXPECT_TRUE(DeleteEntry(folder.c_str()));
  EXPECT_FALSE(DeleteEntry(full.c_str()));  // not empty
  EXPECT_FALSE(DeleteEntry(Scratch(L"never-there").c_str()));
  // The error code is read directly after the failed call, before another API call can overwrite
  // it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Unlike DeleteEntry, this removes the folder together with the file inside it.
  DeleteDirectoryTree(full.c_str());
  EXPECT_EQ(InspectEntry(full.c_str()), EntryKind::kMissing);
}

}  // namespace

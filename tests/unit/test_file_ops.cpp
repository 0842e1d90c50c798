// File operations of the engine and the default directory resolution, on a
// real (Wine) file system and environment.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/scratch_files.h"
#include "engine/file_ops.h"
#include "engine/install_log.h"
#include "engine/install_state.h"
#include "startup/target_dir.h"
#include "tests/unit/read_file.h"

namespace {

std::wstring Scratch(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp) + L"dvunit_" + name;
  return dir;
}

bool IsDir(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadAll(const std::wstring& p) { return ReadFileBytes(p.c_str()); }

void WriteAll(const std::wstring& p, const std::string& bytes) {
  HANDLE f = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
}

void RemoveTree(const std::wstring& p) { DeleteDirectoryTree(p.c_str()); }

TEST(WriteResourceToFile, WritesTheResourceBytes) {
  std::wstring dir = Scratch(L"res");
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring file = dir + L"\\payload.bin";
  ASSERT_TRUE(WriteResourceToFile(7001, L"IDV", file.c_str(), nullptr));
  static const char kFixture[] = "fixture payload \x00\x01\x02\xff bytes\r\n";
  EXPECT_EQ(ReadAll(file), std::string(kFixture, sizeof(kFixture) - 1));
  RemoveTree(dir);
}

// The identity taken when the file was written tells the file from any other
// later found at its name: the same bytes in another file, nothing at all. (The
// written file is kept aside while the other one exists: a file system may give
// a deleted file's index to the next file made.)
TEST(WriteResourceToFile, TheWrittenFileIsKnownByItsIdentityAlone) {
  std::wstring dir = Scratch(L"res_identity");
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring file = dir + L"\\payload.bin", aside = dir + L"\\aside.bin";
  FileIdentity written = {};
  ASSERT_TRUE(WriteResourceToFile(7001, L"IDV", file.c_str(), &written));
  EXPECT_TRUE(IsFileStill(file.c_str(), written));

  ASSERT_TRUE(MoveFileW(file.c_str(), aside.c_str()));
  EXPECT_FALSE(IsFileStill(file.c_str(), written)) << "moved away";
  EXPECT_TRUE(IsFileStill(aside.c_str(), written)) << "the same file under another name";
  WriteAll(file, ReadAll(aside));
  EXPECT_FALSE(IsFileStill(file.c_str(), written)) << "the same bytes in another file";
  // The same file, grown in place: no longer as written.
  HANDLE grow = CreateFileW(aside.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(grow, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(grow, "+", 1, &put, nullptr) && put == 1);
  CloseHandle(grow);
  EXPECT_FALSE(IsFileStill(aside.c_str(), written)) << "grown in place";

  FileIdentity empty = {};
  std::wstring emptyFile = dir + L"\\empty.bin";
  ASSERT_TRUE(WriteResourceToFile(7002, L"IDV", emptyFile.c_str(), &empty));
  EXPECT_EQ(empty.size, 0u);
  EXPECT_TRUE(IsFileStill(emptyFile.c_str(), empty)) << "an empty payload file";
  RemoveTree(dir);
}

TEST(WriteResourceToFile, MissingResourceGivesAnEmptyFileAndSuccess) {
  std::wstring dir = Scratch(L"res_missing");
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring file = dir + L"\\empty.dat";
  WriteAll(file, "old content");
  EXPECT_TRUE(WriteResourceToFile(7002, L"IDV", file.c_str(), nullptr));
  EXPECT_TRUE(Exists(file));
  EXPECT_EQ(ReadAll(file), "");
  RemoveTree(dir);
}

TEST(WriteResourceToFile, TargetThatCannotBeOpenedFailsAndKeepsTheOldFile) {
  // A file held open without sharing (a running program) can't be replaced.
  // (A read-only attribute would do on Windows; Wine running as root ignores it.)
  std::wstring dir = Scratch(L"res_locked");
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring file = dir + L"\\locked.bin";
  WriteAll(file, "keep me");
  HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteResourceToFile(7001, L"IDV", file.c_str(), nullptr));
  CloseHandle(holder);
  EXPECT_EQ(ReadAll(file), "keep me");
  RemoveTree(dir);
}

TEST(CreateDirectoryChain, CreatesPrefixesButNotTheLastComponent) {
  std::wstring root = Scratch(L"chain");
  RemoveTree(root);
  CreateDirectoryW(root.c_str(), nullptr);
  std::wstring slashRoot = root;
  for (auto& c : slashRoot)
    if (c == L'\\') c = L'/';
  // "/" separators: C:/.../A and C:/.../A/B, not file.txt.
  EXPECT_TRUE(CreateDirectoryChain((slashRoot + L"/A/B/file.txt").c_str()));
  EXPECT_TRUE(IsDir(root + L"\\A\\B"));
  EXPECT_FALSE(Exists(root + L"\\A\\B\\file.txt"));
  // "\" separators: only the prefixes, the last component stays.
  EXPECT_TRUE(CreateDirectoryChain((root + L"\\C\\D").c_str()));
  EXPECT_TRUE(IsDir(root + L"\\C"));
  EXPECT_FALSE(Exists(root + L"\\C\\D"));
  // Mixed: the "/" pass first, then the "\" pass completes the chain...
  EXPECT_TRUE(CreateDirectoryChain((root + L"/M/x\\y").c_str()));
  EXPECT_TRUE(IsDir(root + L"\\M\\x"));
  EXPECT_FALSE(Exists(root + L"\\M\\x\\y"));
  // ...so a "/" prefix that needs a directory of the later "\" pass fails.
  EXPECT_FALSE(CreateDirectoryChain((root + L"\\P\\Q/R").c_str()));
  EXPECT_FALSE(Exists(root + L"\\P"));
  // An existing directory stays untouched (its content survives).
  WriteAll(root + L"\\A\\keep.txt", "x");
  EXPECT_TRUE(CreateDirectoryChain((slashRoot + L"/A/other").c_str()));
  EXPECT_EQ(ReadAll(root + L"\\A\\keep.txt"), "x");
  RemoveTree(root);
}

// A share's "\\server" and "\\server\share" are its root, as "C:" is a drive's:
// never made, never a failure of their own (no file call makes or lists them).
TEST(CreateDirectoryChain, ShareRootCountsAsExisting) {
  DeleteFileW(kInstallLogPath);
  EXPECT_TRUE(CreateDirectoryChain(L"\\\\dvserver\\dvshare\\DroVan"));
  EXPECT_TRUE(CreateDirectoryChain(L"//dvserver/dvshare/DroVan"));
  EXPECT_FALSE(Exists(kInstallLogPath)) << "a share's root was made as a folder";
}

TEST(CreateDirectoryChain, FileInTheWayFailsAndOnlyTheSlashPassLogs) {
  std::wstring root = Scratch(L"chain_block");
  RemoveTree(root);
  CreateDirectoryW(root.c_str(), nullptr);
  WriteAll(root + L"\\blocker", "file, not a directory");
  std::wstring slashRoot = root;
  for (auto& c : slashRoot)
    if (c == L'\\') c = L'/';

  DeleteFileW(kInstallLogPath);
  EXPECT_FALSE(CreateDirectoryChain((root + L"\\blocker\\sub\\x").c_str()));
  EXPECT_FALSE(Exists(kInstallLogPath)) << "the backslash pass writes no log line";

  EXPECT_FALSE(CreateDirectoryChain((slashRoot + L"/blocker/sub/x").c_str()));
  std::string log = ReadAll(kInstallLogPath);
  DWORD expectedError = ERROR_ALREADY_EXISTS;
  std::string prefix;
  for (wchar_t c : slashRoot) prefix += static_cast<char>(c);
  EXPECT_EQ(log, prefix + "/blocker   " + std::to_string(expectedError) + "\r\n");
  DeleteFileW(kInstallLogPath);
  RemoveTree(root);
}

TEST(ResolveDefaultTargetDir, UsesTheProcessEnvironmentAndCurrentDirectory) {
  InstallState run;
  ResetInstallState(run);
  char saved[600];
  DWORD had = GetEnvironmentVariableA("PROGRAMFILES", saved, sizeof(saved));
  struct Case {
    const char* value;  // null: unset
    const char* templ;
    const char* expected;
  } cases[] = {
      {"C:\\Program Files", "{PROGRAMFILES}/DroVan_Intl", "C:\\Program Files\\DroVan_Intl"},
      {"D:\\Apps\\", "{PROGRAMFILES}/DroVan_Intl", "D:\\Apps\\DroVan_Intl"},
      {nullptr, "{PROGRAMFILES}/DroVan_Intl", "C:\\program files\\drovan"},
      {"C:\\x", "{programfiles}/DroVan_Intl", "C:\\x\\DroVan_Intl"},  // names ignore case
  };
  for (const Case& c : cases) {
    SetEnvironmentVariableA("PROGRAMFILES", c.value);
    run.targetDir.clear();
    ASSERT_TRUE(run.targetDir.assign(c.templ));
    ResolveDefaultTargetDir(run);
    EXPECT_STREQ(run.targetDir.c_str(), c.expected) << c.templ;
  }
  SetEnvironmentVariableA("PROGRAMFILES", had ? saved : nullptr);

  // An empty, over-long or not code page 936 value gives the fallback directory;
  // an installable one is kept.
  struct WideCase {
    const wchar_t* value;
    const char* expected;
  } wideCases[] = {
      {L"", "C:\\program files\\drovan"},
      {L"C:\\Prog\\\U0001F600", "C:\\program files\\drovan"},
      {L"C:\\Programme\\\u00e9", "C:\\Programme\\\xa8\xa6\\DroVan_Intl"},  // "é" is GBK A8A6
  };
  std::wstring longValue = L"C:\\" + std::wstring(300, L'x');
  for (const WideCase& c : wideCases) {
    SetEnvironmentVariableW(L"PROGRAMFILES", c.value);
    run.targetDir.clear();
    ASSERT_TRUE(run.targetDir.assign("{PROGRAMFILES}/DroVan_Intl"));
    ResolveDefaultTargetDir(run);
    EXPECT_STREQ(run.targetDir.c_str(), c.expected);
  }
  SetEnvironmentVariableW(L"PROGRAMFILES", longValue.c_str());
  run.targetDir.clear();
  ASSERT_TRUE(run.targetDir.assign("{PROGRAMFILES}/DroVan_Intl"));
  ResolveDefaultTargetDir(run);
  EXPECT_STREQ(run.targetDir.c_str(), "C:\\program files\\drovan");
  SetEnvironmentVariableA("PROGRAMFILES", had ? saved : nullptr);

  SetCurrentDirectoryA("C:\\windows");
  run.targetDir.clear();
  ASSERT_TRUE(run.targetDir.assign("Games\\DroVan"));
  ResolveDefaultTargetDir(run);
  EXPECT_STREQ(run.targetDir.c_str(), "C:\\windows\\Games\\DroVan");
}

}  // namespace

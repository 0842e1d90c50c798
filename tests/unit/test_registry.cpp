// The registry writer: root names, the 32-bit view, REG_SZ sizes and the
// install.log trace of every write.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/install_log.h"
#include "engine/steps/registry.h"
#include "tests/unit/read_file.h"

namespace {

std::string ReadLog() { return ReadFileBytes(kInstallLogPath); }

// Reads through the 32-bit view whatever the test's own bitness. A failed open or query comes back
// as a marker text, so the caller's comparison fails and shows which step went wrong.
std::wstring ReadValue32(const wchar_t* key, const wchar_t* name, DWORD* type, DWORD* size) {
  wchar_t data[512] = {};
  *size = sizeof(data);
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS)
    return L"<no key>";
  // size goes in as the buffer's capacity in bytes and comes back as the bytes stored, terminator
  // included.
  LONG status = RegQueryValueExW(k, name, nullptr, type, reinterpret_cast<BYTE*>(data), size);
  RegCloseKey(k);
  return status == ERROR_SUCCESS ? std::wstring(data) : L"<missing>";
}

// The match is on the whole name and its case: "hkcu" and "HKEY_USERS" both end up at
// HKEY_LOCAL_MACHINE, as do empty and null names.
TEST(Registry, RootNamesMapExactlyAndFallBackToLocalMachine) {
  struct Case {
    const char* name;
    HKEY key;
  } cases[] = {{"HKCR", HKEY_CLASSES_ROOT}, {"HKCU", HKEY_CURRENT_USER},
               {"HKLM", HKEY_LOCAL_MACHINE}, {"HKU", HKEY_USERS},
               {"HKCC", HKEY_CURRENT_CONFIG}, {"hkcu", HKEY_LOCAL_MACHINE},
               {"HKEY_USERS", HKEY_LOCAL_MACHINE}, {"", HKEY_LOCAL_MACHINE},
               {nullptr, HKEY_LOCAL_MACHINE}};
  for (const Case& c : cases) EXPECT_EQ(RootKeyFromName(c.name), c.key) << (c.name ? c.name : "null");
}

TEST(Registry, SetRegistryStringWritesTheValueAndTracesIt) {
  // Writes add to the log, so lines left by an earlier test would break the exact comparison
  // below.
  DeleteFileW(kInstallLogPath);
  const wchar_t key[] = L"SOFTWARE\\dvunit\\Uninstall";
  SetRegistryString("HKLM", key, L"DisplayName", L"云梭国际版");
  SetRegistryString("HKLM", key, L"Path", L"C:\\Games\\Accel");
  DWORD type = 0, size = 0;
  EXPECT_EQ(ReadValue32(key, L"DisplayName", &type, &size), L"云梭国际版");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 12u);  // (5 + 1) x 2 bytes
  EXPECT_EQ(ReadValue32(key, L"Path", &type, &size), L"C:\\Games\\Accel");
  // (14 + 1) x 2 bytes, while the log's len for the same text is 14, without the terminator.
  EXPECT_EQ(size, 30u);
  // The log is code page 936 text with CR LF line ends; "len" counts UTF-16 units.
  EXPECT_EQ(ReadLog(),
            "value data: \xd4\xc6\xcb\xf3\xb9\xfa\xbc\xca\xb0\xe6\r\nlen :5\r\n"
            "value data: C:\\Games\\Accel\r\nlen :14\r\n");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\dvunit");
  // RegDeleteKeyExW refuses a key that still has subkeys, so the child goes before its parent.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\dvunit\\Uninstall", kRegView, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\dvunit", kRegView, 0);
}

// A "value data" line in the log is therefore no proof that the value was written.
TEST(Registry, KeyThatCannotBeCreatedIsLoggedAndTheDataLinesStillFollow) {
  DeleteFileW(kInstallLogPath);
  // A key name component longer than 255 characters is refused by the registry.
  std::wstring tooLong = L"SOFTWARE\\" + std::wstring(300, L'k');
  SetRegistryString("HKLM", tooLong.c_str(), L"v", L"data");
  std::string log = ReadLog();
  // rfind from position 0 can match only at the very start, so the error has to be the first line.
  EXPECT_EQ(log.rfind("create key error ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nvalue data: data\r\nlen :4\r\n"), std::string::npos) << log;
}

TEST(Registry, RunKeyWithTrailingSeparatorIsTheRunKey) {
  SetRegistryString("HKLM", L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\", L"dvunit",
                    L"\"C:\\x\\drovan.exe\"");
  DWORD type = 0, size = 0;
  EXPECT_EQ(ReadValue32(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"dvunit", &type,
                        &size),
            L"\"C:\\x\\drovan.exe\"");
  HKEY run = nullptr;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                KEY_SET_VALUE | kRegView, &run);
  // This is the machine's real Run key: only the test's value is removed, as one left behind would
  // be run at the next logon.
  RegDeleteValueW(run, L"dvunit");
  RegCloseKey(run);
}

TEST(InstallLog, DirectoryFailureLineFormat) {
  DeleteFileW(kInstallLogPath);
  // The path keeps its forward slashes, and three spaces part it from the signed decimal code.
  AppendInstallLog(L"C:/Games/云梭", -5);
  AppendInstallLog(L"D:/x", 183);
  EXPECT_EQ(ReadLog(), "C:/Games/\xd4\xc6\xcb\xf3   -5\r\nD:/x   183\r\n");
}

}  // namespace

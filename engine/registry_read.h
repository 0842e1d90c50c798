// Where this program's registry entries are, and the one way it reads a string
// value back. Every reader and writer uses the same view.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

// The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE: a 32-bit build gets it by
// default, a 64-bit build asks for it.
constexpr REGSAM kRegView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;

constexpr wchar_t kUninstallKeyPrefix[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t kMakerRootKey[] = L"SOFTWARE\\velmo";
constexpr wchar_t kMakerKey[] = L"SOFTWARE\\velmo\\drovan";

using RegistryKeyPath = FixedWStr<1000>;

// The Uninstall key of entry `name` (an earlier install's recorded name).
[[nodiscard]] bool UninstallKeyPath(RegistryKeyPath& out, const wchar_t* name);
// The Uninstall key of this product (its display name).
[[nodiscard]] bool ProductUninstallKeyPath(RegistryKeyPath& out);

// Which value types count as text: REG_SZ and REG_EXPAND_SZ, or any type (the
// data read as UTF-16 text, as the proposed install location has always been).
enum class ValueTypes { kStrings, kAny };

// A value of an open key of the given types that stores at most maxBytes
// bytes (its terminator, when stored, counted: the size of the caller's
// buffer) and is not empty; anything else, a missing value included, is no
// answer and leaves out empty. maxBytes is cut to what capacity holds with a
// terminator of its own.
bool ReadKeyString(HKEY key, const wchar_t* name, wchar_t* out, size_t capacity, DWORD maxBytes,
                   ValueTypes types);

template <size_t N>
bool ReadKeyString(HKEY key, const wchar_t* name, FixedWStr<N>& out,
                   DWORD maxBytes = (N - 1) * sizeof(wchar_t),
                   ValueTypes types = ValueTypes::kStrings) {
  bool ok = ReadKeyString(key, name, out.data(), N, maxBytes, types);
  if (!ok) out.clear();
  return ok;
}

// The same of HKEY_LOCAL_MACHINE\subKey in the program's view.
template <size_t N>
bool ReadMachineString(const wchar_t* subKey, const wchar_t* name, FixedWStr<N>& out,
                       DWORD maxBytes = (N - 1) * sizeof(wchar_t),
                       ValueTypes types = ValueTypes::kStrings) {
  out.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ | kRegView, &key) != ERROR_SUCCESS)
    return false;
  bool ok = ReadKeyString(key, name, out, maxBytes, types);
  RegCloseKey(key);
  return ok;
}

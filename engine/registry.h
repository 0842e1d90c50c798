// Registry writes of the install and the registry view every reader and writer
// of this program shares: the 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE.
#pragma once
#include <windows.h>

// A 32-bit build gets the 32-bit view by default; a 64-bit build asks for it.
constexpr REGSAM kRegView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;

// Maps "HKCR", "HKCU", "HKLM", "HKU", "HKCC" (exact, case-sensitive); anything
// else is HKEY_LOCAL_MACHINE.
HKEY RootKeyFromName(const char* rootName);

// Creates or opens subKey, stores data as REG_SZ and traces it in install.log.
void SetRegistryString(const char* rootName, const wchar_t* subKey, const wchar_t* valueName,
                       const wchar_t* data);

struct InstallDirs;
// The registration step: Uninstall entry, maker key, Run value when autorun.
void WriteRegistration(const InstallDirs& dirs, bool autorun);

// True when HKLM\SOFTWARE\velmo exists (an earlier install of the maker).
bool MakerKeyExists();

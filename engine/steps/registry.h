// Registry writes of the install, in the view every reader and writer of this
// program shares (registry_read.h).
#pragma once
#include <windows.h>

#include "engine/registry_read.h"

// Maps "HKCR", "HKCU", "HKLM", "HKU", "HKCC" (exact, case-sensitive); anything
// else is HKEY_LOCAL_MACHINE.
HKEY RootKeyFromName(const char* rootName);

// Creates or opens subKey, stores data as REG_SZ and traces it in install.log.
void SetRegistryString(const char* rootName, const wchar_t* subKey, const wchar_t* valueName,
                       const wchar_t* data);

struct InstallDirs;
// The registration step: Uninstall entry, maker key, Run value when autorun.
void WriteRegistration(const InstallDirs& dirs, bool autorun);

// What this process wrote through SetRegistryString taken back, last first: each
// value that still holds the text written, then each key it made that is left
// empty. For an install whose directory changed under it: nothing registered
// names a directory that now leads elsewhere. The keys are under HKLM, which
// only administrators write.
void TakeBackRegistration();

// True when HKLM\SOFTWARE\velmo exists (an earlier install of the maker).
bool MakerKeyExists();

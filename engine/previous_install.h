// Cleanup of what an earlier installation left outside its directory.
#pragma once

void RemovePreviousDesktopLinks();
void RemovePreviousUninstallEntries(const wchar_t* dir);
void DeleteUninstallKeys(const wchar_t* name);

// uninstall.dat in the target directory.
#pragma once
#include <windows.h>

class InstallDirectory;

// True when uninstall.dat was written whole. False when its path does not fit,
// it could not be created (a folder, a link or a read-only file in its place) or
// not be written whole (a full drive): install.log says which, and the install
// counts as incomplete, since without it the product cannot be removed.
// The file is made through the install directory's door (InstallDirectory::NewFile).
bool WriteUninstallData(const wchar_t* dir, InstallDirectory& door);

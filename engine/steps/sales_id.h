// config\subSalesID.txt: the sales identifier in the installer's own file name,
// encoded by the payload's tagcode.dll.
#pragma once

#include <windows.h>

class InstallDirectory;

// config\ is made (or opened) through the door of the install directory `dir`,
// found to be its own entry and held itself; the file is made below that handle,
// never by name: a config\ swapped for a link after its check receives nothing.
// False when nothing was written (no identifier in the name, the folder not its
// own, the library not as written or not loadable: install.log says which).
bool WriteSalesIdentifier(const wchar_t* dir, InstallDirectory& door);

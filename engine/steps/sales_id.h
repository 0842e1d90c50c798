// config\subSalesID.txt: the sales identifier in the installer's own file name,
// encoded by the payload's tagcode.dll.
#pragma once

// False when nothing was written (no identifier in the name, the library not as
// written or not loadable: install.log says which).
bool WriteSalesIdentifier(const wchar_t* dir);

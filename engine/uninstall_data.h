// uninstall.dat and config\subSalesID.txt in the target directory.
#pragma once

// False only when uninstall.dat was created but could not be written whole (a
// full drive): the install then counts as incomplete. A file that cannot be
// created at all is logged and passed over.
bool WriteUninstallData(const wchar_t* dir);
bool WriteSalesIdentifier(const wchar_t* dir);

// uninstall.dat and config\subSalesID.txt in the target directory.
#pragma once

void WriteUninstallData(const wchar_t* dir);
bool WriteSalesIdentifier(const wchar_t* dir);

// Laying the payload down: one resource to one file, directory chains, trees.
#pragma once
#include <windows.h>

// Writes resource id of the given type from the installer's own module to path,
// replacing any file there. A missing resource yields an empty file (success).
bool WriteResourceToFile(WORD id, const wchar_t* type, const wchar_t* path);

// Creates every directory named by a prefix of path that ends just before a
// separator; "/" prefixes first (failures logged to install.log), then "\".
bool CreateDirectoryChain(const wchar_t* path);

// Deletes a directory with everything below it; afterwards the process's
// current directory is the one of drive C. Failures are passed over.
void DeleteDirectoryTree(const wchar_t* path);

// uninstall.dat in the target directory.
#pragma once
#include <windows.h>

#include "engine/file_ops.h"

// True when uninstall.dat was written whole. False when its path does not fit,
// it could not be created (a folder, a link or a read-only file in its place) or
// not be written whole (a full drive): install.log says which, and the install
// counts as incomplete, since without it the product cannot be removed.
// `held` is the directory held open (INVALID_HANDLE_VALUE: not held, the file is
// made by its path), `guard` asked at the last moment.
bool WriteUninstallData(const wchar_t* dir, HANDLE held, PlaceGuard& guard);

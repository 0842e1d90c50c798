// Cleanup of what an earlier installation left outside its directory. Only what
// points into the install directory is removed: the names come from uninstall
// data in that directory, which anybody could have written.
#pragma once
#include "engine/install_dir/install_dirs.h"

struct MachineFacts;
// Desktop links named by the earlier uninstall data whose targets lie directly
// in the install directory, in the public desktop Detect found (machine_facts.h).
void RemovePreviousDesktopLinks(const InstallDirs& dirs, const MachineFacts& facts);
// The Uninstall entries (also "_is1") named by the earlier uninstall data whose
// InstallLocation is dir itself or whose UninstallString names a program
// directly in dir.
void RemovePreviousUninstallEntries(const wchar_t* dir);
void DeleteUninstallKeys(const wchar_t* name, const wchar_t* dir);

// Shell links, the start-menu group, quick-launch, taskbar and desktop links.
#pragma once
#include "base/fixed_str.h"

// The folder's path without trailing backslash, or empty.
PathW GetShellFolderPath(int csidl);
void CreateShortcut(const wchar_t* target, const wchar_t* linkPath);
struct InstallDirs;
void CreateStartMenuShortcuts(const InstallDirs& dirs);
void CreateDesktopAndTaskbarShortcuts(const InstallDirs& dirs);

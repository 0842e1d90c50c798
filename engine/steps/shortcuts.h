// Shell links, the start-menu group, quick-launch, taskbar and desktop links.
#pragma once
#include <cstddef>

#include "base/fixed_str.h"

// A link at linkPath, in the shell folder its first rootLength characters name (or
// a folder below it), to target.
void CreateShortcut(const wchar_t* target, const wchar_t* linkPath, size_t rootLength);
struct InstallDirs;
struct MachineFacts;
// The links, each in the shell folder Detect found (machine_facts.h); a folder it
// found none of gets none.
void CreateStartMenuShortcuts(const InstallDirs& dirs, const MachineFacts& facts);
void CreateDesktopAndTaskbarShortcuts(const InstallDirs& dirs, const MachineFacts& facts);
// The link files this process made (each still the very file written, deleted
// through a handle below its folder held as itself) and the start menu group it
// made, when left empty: for an install whose directory changed under it.
void TakeBackLinks();

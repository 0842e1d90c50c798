// Detect's record: what the install finds on the machine before it changes
// anything, each fact asked once, in RunInstall's Detect phase, and handed to the
// plan and the steps, which never ask again. Finding them makes nothing: a shell
// folder that is not there is found empty (never created), and the step that
// needs it does without it, as it always did. Only a folder's path is found here:
// each link step still holds its folder as itself at its own moment
// (shortcuts.cpp), so a folder swapped for a link in between holds nothing.
#pragma once
#include "base/fixed_str.h"

struct InstallDirs;

struct MachineFacts {
  bool earlierInstall;  // the install directory holds an earlier install: the removal list runs
  bool makerKey;        // HKLM\SOFTWARE\velmo exists: the reinstall events
  // The shell folders, where the shell puts them (a profile folder may lie
  // anywhere), without trailing backslash; empty when the shell names none, or
  // none that exists, or its path does not fit.
  PathW commonPrograms;  // the all-users Programs folder: the start menu group's parent
  PathW commonDesktop;   // the public desktop: the desktop link, and an earlier install's
  PathW appData;         // the user's AppData: quick launch and the pinned-taskbar folder below it
  bool wow64;            // a 32-bit process on 64-bit Windows (the 64-bit build never asks)
};

// Detect's facts about the judged and held directory, the registry and the shell.
MachineFacts DetectMachine(const InstallDirs& dirs);

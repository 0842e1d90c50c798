// The install directory as every step of the worker takes it: resolved to a
// full path once, judged once, and its forms computed once and passed down.
#pragma once
#include "base/fixed_str.h"
#include "engine/path_logic.h"

struct InstallDirs {
  PathA slashed;      // "/" separators and a trailing "/": payload, removal list, event commands
  PathA backslashed;  // "\" separators, no trailing "\": registration, links, the client start
  PathW wide;         // backslashed in UTF-16
  PathW wideAsGiven;  // "\" separators, ending with "\" only when the caller's text did:
                      // the base of uninstall.dat and the sales identifier file
};

// Resolves text (code page 936, after "?" to blank and trimming) against the
// current directory and judges the result. On kAllowed, full holds the full path
// (code page 936, "\" separators).
InstallDirVerdict ResolveInstallDir(const char* text, PathA& full);

// The three forms of an allowed full path. False when a form does not fit.
[[nodiscard]] bool MakeInstallDirs(const PathA& full, InstallDirs& dirs);

// True when the registered location of this product (the Uninstall entry's
// InstallLocation, or the folder of the maker key's client path) is dir.
bool IsRegisteredInstallDir(const wchar_t* dir);

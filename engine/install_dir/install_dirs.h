// The install directory as every step of the worker takes it: resolved to a
// full path once, judged once, and its forms computed once and passed down.
#pragma once
#include "base/fixed_str.h"
#include "engine/install_dir/path_logic.h"

struct InstallDirs {
  PathA slashed;      // "/" separators and a trailing "/": payload, removal list, event commands
  PathA backslashed;  // "\" separators, no trailing "\": registration, links, the client start
  PathW wide;         // backslashed in UTF-16
  PathW wideAsGiven;  // "\" separators, ending with "\" only when the caller's text did:
                      // the base of uninstall.dat and the sales identifier file
};

// The install directory as one value: the verdict on a typed directory and, when
// it may be installed into, its full path and every form the steps use.
struct TargetDir {
  InstallDirVerdict verdict;
  PathA full;          // code page 936, "\" separators; empty unless allowed
  InstallDirs forms;   // empty unless allowed
  bool allowed() const { return verdict == InstallDirVerdict::kAllowed; }
};

// The one judgement of a typed directory (code page 936, after "?" to blank and
// trimming): resolved against the current directory as every later file call
// would resolve it, judged as text and where it really leads (final_path.h), its
// forms computed (a form that does not fit: kTooLong). Nothing is created: making
// the folders is a step of its own. The silent forms, the pages' checks, the
// previous location's proposal and the worker's check before its first step all
// ask here.
TargetDir JudgeTargetDir(const char* text);

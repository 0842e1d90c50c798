// What the install worker is asked to do and how its run ended: the caller
// builds one request from the choices, the worker returns one result. Nothing
// in the worker's steps reads the shared InstallState behind its back.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

// How the worker's run ended.
enum class InstallOutcome {
  kComplete,           // every payload file written, registered, links created
  kTargetRefused,      // the directory may not be installed into: nothing was done
  kPayloadIncomplete,  // some payload files, or uninstall.dat, could not be written
                       // (install.log names them); registration and links only for
                       // the files that are there
  kPackageDamaged,     // the installer's own resources are damaged: nothing was done
                       // (install.log names the first damaged resource)
  kTargetChanged,      // the directory's name stopped leading to the directory judged
                       // (renamed, replaced by a link) while the install wrote: it
                       // stopped, took back what it made there, registered nothing
};

struct InstallRequest {
  PathA targetDir;       // code page 936, as chosen: the worker resolves and judges it
  bool createShortcuts;  // the custom page's quick-launch box
  bool autorun;          // the Run value
  bool silent;           // a silent form: desktop and taskbar links always
  INT_PTR interactive;   // the thread parameter: the six-argument form's value, the
                         // progress page's 1; links of the wizard's box only when nonzero
};

struct InstallResult {
  InstallOutcome outcome;
  bool clientConfirmed;  // the client program was written by this run and was still
                         // that file at its end: it may be started
  PathA targetDir;  // the final form (backslashed), which the client start reads;
                    // as requested when the directory was refused
};

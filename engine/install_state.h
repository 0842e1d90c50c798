// The one process-wide record shared by the run modes, the wizard windows and
// the install worker. Pages write targetDir, createShortcuts and autorun only
// before the worker starts; the worker changes only targetDir and, last of all,
// installDone (release), which readers test with acquire.
#pragma once
#include <atomic>

#include "base/fixed_str.h"

// How the worker's run ended; written before installDone, so a reader that saw
// installDone true sees it.
enum class InstallOutcome {
  kComplete,           // every payload file written, registered, links created
  kTargetRefused,      // the directory may not be installed into: nothing was done
  kPayloadIncomplete,  // some payload files, or uninstall.dat, could not be written
                       // (install.log names them); no registration and no links
};

struct InstallState {
  PathA targetDir;  // code page 936
  bool createShortcuts;
  bool autorun;
  bool silent;
  InstallOutcome outcome;
  std::atomic<bool> installDone;
};

extern InstallState installState;

// The one way the start-up code and the pages choose the directory, before the
// worker starts (the worker writes its final form back once, at its end).
void ChooseTargetDir(const PathA& dir);

// Puts every field back to its initial value from the manifest.
void ResetInstallState();

inline bool IsInstallDone() { return installState.installDone.load(std::memory_order_acquire); }

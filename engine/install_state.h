// The one process-wide record shared by the run modes, the wizard windows and
// the install worker. Pages write targetDir, createShortcuts and autorun only
// before the worker starts; the worker changes only targetDir and, last of all,
// installDone (release), which readers test with acquire.
#pragma once
#include <atomic>

#include "base/fixed_str.h"

struct InstallState {
  PathA targetDir;  // code page 936
  bool createShortcuts;
  bool autorun;
  bool silent;
  std::atomic<bool> installDone;
};

extern InstallState installState;

// Puts every field back to its initial value from the manifest.
void ResetInstallState();

inline bool IsInstallDone() { return installState.installDone.load(std::memory_order_acquire); }

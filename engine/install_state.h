// The one process-wide record shared by the run modes, the wizard windows and
// the install worker. Pages write targetDir, createShortcuts and autorun only
// before the worker starts; the worker changes only targetDir and, last of all,
// installDone (release), which readers test with acquire.
#pragma once
#include <atomic>

#include "base/fixed_str.h"
#include "engine/install_request.h"

struct InstallState {
  PathA targetDir;  // code page 936
  bool createShortcuts;
  bool autorun;
  bool silent;
  InstallOutcome outcome;  // written before installDone, so a reader that saw
                           // installDone true sees it
  bool clientConfirmed;    // likewise: the client is the program this run wrote
  std::atomic<bool> installDone;
};

extern InstallState installState;

// The one way the start-up code and the pages choose the directory, before the
// worker starts (the worker writes its final form back once, at its end).
void ChooseTargetDir(const PathA& dir);

// The worker's request from the choices the run forms and pages made.
InstallRequest RequestFromState(INT_PTR interactive);

// The worker's result: targetDir takes its final form, then outcome, then
// installDone (release).
void PublishInstallResult(const InstallResult& result);

// Puts every field back to its initial value from the manifest.
void ResetInstallState();

inline bool IsInstallDone() { return installState.installDone.load(std::memory_order_acquire); }

// The record of one run: its choices and, once the worker has published it, its
// result. The run owns it (the silent run, or the wizard, which hands it to every
// page) and hands it to the worker it starts. Pages write targetDir,
// createShortcuts and autorun only before the worker starts; the worker changes
// only targetDir, outcome and clientConfirmed and, last of all, installDone
// (release), which readers test with acquire.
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

// The one way the start-up code and the pages choose the directory, before the
// worker starts (the worker writes its final form back once, at its end).
void ChooseTargetDir(InstallState& state, const PathA& dir);

// The worker's request from the choices the run forms and pages made.
InstallRequest RequestFromState(const InstallState& state, INT_PTR interactive);

// The worker's result: targetDir takes its final form, then outcome and
// clientConfirmed, then installDone (release).
void PublishInstallResult(InstallState& state, const InstallResult& result);

// Puts every field to its initial value from the manifest: a run starts with it.
void ResetInstallState(InstallState& state);

inline bool IsInstallDone(const InstallState& state) {
  return state.installDone.load(std::memory_order_acquire);
}

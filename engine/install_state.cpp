/*
 * Copies a run's choices into the worker's request and the worker's result back into the shared
 * state, with ResetInstallState setting the values a run begins from.
 */
#include "engine/install_state.h"

#include "manifest/manifest.h"

void ChooseTargetDir(InstallState& state, const PathA& dir) { state.targetDir.assign(dir); }

InstallRequest RequestFromState(const InstallState& state, INT_PTR interactive) {
  InstallRequest request = {};
  request.targetDir.assign(state.targetDir);  // same capacity: cannot refuse
  request.createShortcuts = state.createShortcuts;
  request.autorun = state.autorun;
  request.silent = state.silent;
  request.interactive = interactive;
  return request;
}

void PublishInstallResult(InstallState& state, const InstallResult& result) {
  state.targetDir.assign(result.targetDir);
  state.outcome = result.outcome;
  state.clientConfirmed = result.clientConfirmed;
  // Must stay last: the release store makes the plain writes above visible to a reader whose
  // acquire load sees true.
  state.installDone.store(true, std::memory_order_release);
}

void ResetInstallState(InstallState& state) {
  state.targetDir.clear();
  // A default that does not fit leaves the directory empty.
  if (!state.targetDir.assign(kManifest.defaultTargetDir)) state.targetDir.clear();
  state.createShortcuts = kManifest.createShortcutsDefault;
  state.autorun = kManifest.autorunDefault;
  state.silent = false;
  state.outcome = InstallOutcome::kComplete;
  state.clientConfirmed = false;
  state.installDone.store(false, std::memory_order_release);
}

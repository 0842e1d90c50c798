#include "engine/install_state.h"

#include "manifest/manifest.h"

InstallState installState;

void ChooseTargetDir(const PathA& dir) { installState.targetDir.assign(dir); }

InstallRequest RequestFromState(INT_PTR interactive) {
  InstallRequest request = {};
  request.targetDir.assign(installState.targetDir);  // same capacity: cannot refuse
  request.createShortcuts = installState.createShortcuts;
  request.autorun = installState.autorun;
  request.silent = installState.silent;
  request.interactive = interactive;
  return request;
}

void PublishInstallResult(const InstallResult& result) {
  installState.targetDir.assign(result.targetDir);
  installState.outcome = result.outcome;
  installState.clientConfirmed = result.clientConfirmed;
  installState.installDone.store(true, std::memory_order_release);
}

void ResetInstallState() {
  installState.targetDir.clear();
  if (!installState.targetDir.assign(kManifest.defaultTargetDir)) installState.targetDir.clear();
  installState.createShortcuts = kManifest.createShortcutsDefault;
  installState.autorun = kManifest.autorunDefault;
  installState.silent = false;
  installState.outcome = InstallOutcome::kComplete;
  installState.clientConfirmed = false;
  installState.installDone.store(false, std::memory_order_release);
}

namespace {
struct InitialState {
  InitialState() { ResetInstallState(); }
} initialState;
}  // namespace

#include "engine/install_state.h"

#include "manifest/manifest.h"

InstallState installState;

void ChooseTargetDir(const PathA& dir) { installState.targetDir.assign(dir); }

void ResetInstallState() {
  installState.targetDir.clear();
  if (!installState.targetDir.assign(kManifest.defaultTargetDir)) installState.targetDir.clear();
  installState.createShortcuts = kManifest.createShortcutsDefault;
  installState.autorun = kManifest.autorunDefault;
  installState.silent = false;
  installState.outcome = InstallOutcome::kComplete;
  installState.installDone.store(false, std::memory_order_release);
}

namespace {
struct InitialState {
  InitialState() { ResetInstallState(); }
} initialState;
}  // namespace

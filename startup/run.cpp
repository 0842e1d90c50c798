#include "startup/run.h"

#include <windows.h>

#include "base/text.h"
#include "engine/install_log.h"
#include "engine/package_check.h"
#include "engine/programs/process.h"
#include "manifest/manifest.h"

RunOutcome RunOutcomeOf(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::kTargetRefused: return RunOutcome::kTargetRefused;
    case InstallOutcome::kPayloadIncomplete: return RunOutcome::kIncomplete;
    case InstallOutcome::kPackageDamaged: return RunOutcome::kPackageDamaged;
    case InstallOutcome::kTargetChanged: return RunOutcome::kTargetChanged;
    case InstallOutcome::kComplete: break;
  }
  return RunOutcome::kComplete;
}

ExitCode Run::End(RunOutcome outcome) const {
  const bool noClientConfirmed = false;
  return Finish(outcome, noClientConfirmed, PathA());
}

ExitCode Run::End(const InstallState& record) const {
  return Finish(RunOutcomeOf(record.outcome), record.clientConfirmed, record.targetDir);
}

ExitCode Run::Finish(RunOutcome outcome, bool clientConfirmed, const PathA& dir) const {
  StopPackageCheck();
  // Lines deferred for the uninstall data step of an install that stopped before it
  // or never came (a refusal, a damaged package, a cancel), or deferred after it.
  WriteDeferredLogLines();
  const RunEnd end = RunEndFor(outcome, mode_, clientConfirmed);
  PathW client;
  if (client_ == ClientRequest::kAsked && end.clientMayStart &&
      GbkToWide(kManifest.clientFileName, client))
    LaunchInstalledProgram(dir, client.c_str());
  return end.code;
}

namespace {

Run WizardRun() {
  return Run(RunMode::kWizard,
             kManifest.launchAfterInstall ? ClientRequest::kAsked : ClientRequest::kNotAsked);
}

}  // namespace

void EndWizard(RunOutcome outcome) {
  ExitProcess(static_cast<UINT>(ToInt(WizardRun().End(outcome))));
}

void EndWizard(const InstallState& record) {
  ExitProcess(static_cast<UINT>(ToInt(WizardRun().End(record))));
}

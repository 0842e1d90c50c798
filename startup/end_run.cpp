#include "startup/end_run.h"

#include <windows.h>

#include "base/text.h"
#include "engine/install_log.h"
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

void EndRun(RunOutcome outcome, bool interactive, bool clientAsked, bool clientConfirmed,
            const PathA& dir) {
  // Lines held for the uninstall data step of an install that stopped before it or
  // never came (a refusal, a damaged package, a cancel).
  WriteHeldLogLines();
  const RunEnd end = RunEndFor(outcome, interactive, clientConfirmed);
  PathW client;
  if (clientAsked && end.clientMayStart && GbkToWide(kManifest.clientFileName, client))
    LaunchInstalledProgram(dir, client.c_str());
  ExitProcess(static_cast<UINT>(ToInt(end.code)));
}

#include "startup/run_outcomes.h"

namespace {

// A row that starts no client and shows no finish window; the wizard's message
// (a silent run shows none).
RunEnd Row(ExitCode code, RunMessage wizardMessage, RunMode mode) {
  RunEnd end = {};
  end.code = code;
  end.message = mode == RunMode::kWizard ? wizardMessage : RunMessage::kNone;
  end.clientMayStart = false;
  end.finishWindow = false;
  return end;
}

}  // namespace

RunEnd RunEndFor(RunOutcome outcome, RunMode mode, bool clientConfirmed) {
  const bool wizard = mode == RunMode::kWizard;
  switch (outcome) {
    case RunOutcome::kPackageDamaged:
      return Row(ExitCode::kPackageDamaged, RunMessage::kPackageDamaged, mode);
    case RunOutcome::kTargetRefused:
      return Row(ExitCode::kTargetRefused, RunMessage::kTargetRefused, mode);
    case RunOutcome::kWorkerNotStarted:
      return Row(ExitCode::kWorkerNotStarted, RunMessage::kWorkerNotStarted, mode);
    case RunOutcome::kIncomplete: {
      RunEnd end = Row(ExitCode::kPayloadIncomplete, RunMessage::kIncomplete, mode);
      end.clientMayStart = clientConfirmed;
      return end;
    }
    case RunOutcome::kTargetChanged:
      return Row(ExitCode::kPayloadIncomplete, RunMessage::kIncomplete, mode);
    case RunOutcome::kComplete: {
      RunEnd end = Row(wizard ? ExitCode::kFinished : ExitCode::kEntryPoint, RunMessage::kNone,
                       mode);
      end.clientMayStart = clientConfirmed;
      end.finishWindow = wizard;
      return end;
    }
    case RunOutcome::kQuitConfirmed:
    case RunOutcome::kClientPromptExit:
      return Row(ExitCode::kFinished, RunMessage::kNone, mode);
    case RunOutcome::kDeclinedOnEnter:
      return Row(ExitCode::kDeclinedOnEnter, RunMessage::kNone, mode);
  }
  return Row(ExitCode::kFinished, RunMessage::kNone, mode);
}

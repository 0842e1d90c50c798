#include "startup/run_end.h"

RunEnd RunEndFor(RunOutcome outcome, bool interactive, bool clientConfirmed) {
  const RunMessage none = RunMessage::kNone;
  switch (outcome) {
    case RunOutcome::kPackageDamaged:
      return {ExitCode::kPackageDamaged, interactive ? RunMessage::kPackageDamaged : none, false,
              false};
    case RunOutcome::kTargetRefused:
      return {ExitCode::kTargetRefused, interactive ? RunMessage::kTargetRefused : none, false,
              false};
    case RunOutcome::kWorkerNotStarted:
      return {ExitCode::kWorkerNotStarted, interactive ? RunMessage::kWorkerNotStarted : none,
              false, false};
    case RunOutcome::kIncomplete:
      return {ExitCode::kPayloadIncomplete, interactive ? RunMessage::kIncomplete : none,
              clientConfirmed, false};
    case RunOutcome::kTargetChanged:
      return {ExitCode::kPayloadIncomplete, interactive ? RunMessage::kIncomplete : none, false,
              false};
    case RunOutcome::kComplete:
      return {interactive ? ExitCode::kFinished : ExitCode::kEntryPoint, none, clientConfirmed,
              interactive};
    case RunOutcome::kQuitConfirmed:
    case RunOutcome::kClientPromptExit:
      return {ExitCode::kFinished, none, false, false};
    case RunOutcome::kDeclinedOnEnter:
      return {ExitCode::kDeclinedOnEnter, none, false, false};
  }
  return {ExitCode::kFinished, none, false, false};
}

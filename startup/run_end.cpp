/*
 * Maps each outcome to its exit code, message and client permission. Silent runs get no message,
 * and their code differs from the wizard's only for kComplete.
 */
#include "startup/run_end.h"

RunEnd RunEndFor(RunOutcome outcome, bool interactive, bool clientConfirmed) {
  const RunMessage none = RunMessage::kNone;
  switch (outcome) {
    case RunOutcome::kPackageDamaged:
      return {ExitCode::kPackageDamaged, interactive ? RunMessage::kPackageDamaged : none, false};
    case RunOutcome::kTargetRefused:
      return {ExitCode::kTargetRefused, interactive ? RunMessage::kTargetRefused : none, false};
    case RunOutcome::kWorkerNotStarted:
      return {ExitCode::kWorkerNotStarted, interactive ? RunMessage::kWorkerNotStarted : none,
              false};
    case RunOutcome::kIncomplete:
      return {ExitCode::kPayloadIncomplete, interactive ? RunMessage::kIncomplete : none,
              clientConfirmed};
    // Same code and message as kIncomplete, but the client stays barred even when clientConfirmed
    // is true.
    case RunOutcome::kTargetChanged:
      return {ExitCode::kPayloadIncomplete, interactive ? RunMessage::kIncomplete : none, false};
    case RunOutcome::kComplete:
      return {interactive ? ExitCode::kFinished : ExitCode::kEntryPoint, none, clientConfirmed};
    case RunOutcome::kQuitConfirmed:
    case RunOutcome::kClientPromptExit:
      return {ExitCode::kFinished, none, false};
    case RunOutcome::kDeclinedOnEnter:
      return {ExitCode::kDeclinedOnEnter, none, false};
  }
  // Each enumerator returns above, so only a value outside the enumeration gets here.
  return {ExitCode::kFinished, none, false};
}

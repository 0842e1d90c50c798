#include "startup/run_end.h"

#include <gtest/gtest.h>

namespace {

// The table callers rely on: a deployment tool or an updater tells the outcomes
// apart by these codes in either mode, and the client never starts from a run
// that failed before it could confirm its own client.
TEST(RunEnd, EachOutcomeInEachMode) {
  struct Case {
    RunOutcome outcome;
    bool interactive, confirmed;
    ExitCode code;
    RunMessage message;
    bool client;
  } cases[] = {
      {RunOutcome::kPackageDamaged, false, false, ExitCode::kPackageDamaged, RunMessage::kNone,
       false},
      {RunOutcome::kPackageDamaged, true, true, ExitCode::kPackageDamaged,
       RunMessage::kPackageDamaged, false},
      {RunOutcome::kTargetRefused, false, true, ExitCode::kTargetRefused, RunMessage::kNone, false},
      {RunOutcome::kTargetRefused, true, true, ExitCode::kTargetRefused,
       RunMessage::kTargetRefused, false},
      {RunOutcome::kWorkerNotStarted, false, false, ExitCode::kWorkerNotStarted,
       RunMessage::kNone, false},
      {RunOutcome::kWorkerNotStarted, true, false, ExitCode::kWorkerNotStarted,
       RunMessage::kWorkerNotStarted, false},
      {RunOutcome::kIncomplete, false, true, ExitCode::kPayloadIncomplete, RunMessage::kNone, true},
      {RunOutcome::kIncomplete, false, false, ExitCode::kPayloadIncomplete, RunMessage::kNone,
       false},
      {RunOutcome::kIncomplete, true, true, ExitCode::kPayloadIncomplete, RunMessage::kIncomplete,
       true},
      {RunOutcome::kIncomplete, true, false, ExitCode::kPayloadIncomplete, RunMessage::kIncomplete,
       false},
      // A directory that changed under the install never starts a client, even
      // one this run wrote and asked for.
      {RunOutcome::kTargetChanged, false, true, ExitCode::kPayloadIncomplete, RunMessage::kNone,
       false},
      {RunOutcome::kTargetChanged, true, true, ExitCode::kPayloadIncomplete,
       RunMessage::kIncomplete, false},
      {RunOutcome::kComplete, false, true, ExitCode::kEntryPoint, RunMessage::kNone, true},
      {RunOutcome::kComplete, true, true, ExitCode::kFinished, RunMessage::kNone, true},
      {RunOutcome::kQuitConfirmed, true, false, ExitCode::kFinished, RunMessage::kNone, false},
      {RunOutcome::kClientPromptExit, true, false, ExitCode::kFinished, RunMessage::kNone, false},
      {RunOutcome::kDeclinedOnEnter, true, false, ExitCode::kDeclinedOnEnter, RunMessage::kNone,
       false},
  };
  for (const Case& c : cases) {
    const RunEnd end = RunEndFor(c.outcome, c.interactive, c.confirmed);
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(ToInt(end.code), ToInt(c.code)) << "row " << row;
    EXPECT_EQ(end.message, c.message) << "row " << row;
    EXPECT_EQ(end.clientMayStart, c.client) << "row " << row;
  }
}

// The finish window's picture says the install is complete and the client starts:
// no run shows it but a complete install in the wizard, and no run with a message.
TEST(RunEnd, FinishWindowAfterACompleteWizardInstallOnly) {
  for (int o = 0; o <= static_cast<int>(RunOutcome::kDeclinedOnEnter); ++o)
    for (int mode = 0; mode < 4; ++mode) {
      const auto outcome = static_cast<RunOutcome>(o);
      const bool interactive = (mode & 1) != 0;
      const RunEnd end = RunEndFor(outcome, interactive, (mode & 2) != 0);
      EXPECT_EQ(end.finishWindow, interactive && outcome == RunOutcome::kComplete)
          << "outcome " << o << ", mode " << mode;
      if (end.finishWindow) {
        EXPECT_EQ(end.message, RunMessage::kNone) << "outcome " << o;
      }
    }
}

}  // namespace

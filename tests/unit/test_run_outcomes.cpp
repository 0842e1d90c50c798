#include "startup/run_outcomes.h"

#include <gtest/gtest.h>

namespace {

// The table callers rely on: a deployment tool or an updater tells the outcomes
// apart by these codes in either mode, and the client never starts from a run
// that failed before it could confirm its own client.
TEST(RunOutcomes, EachOutcomeInEachMode) {
  struct Case {
    RunOutcome outcome;
    RunMode mode;
    bool confirmed;
    ExitCode code;
    RunMessage message;
    bool client;
  } cases[] = {
      {RunOutcome::kPackageDamaged, RunMode::kSilent, false, ExitCode::kPackageDamaged,
       RunMessage::kNone, false},
      {RunOutcome::kPackageDamaged, RunMode::kWizard, true, ExitCode::kPackageDamaged,
       RunMessage::kPackageDamaged, false},
      {RunOutcome::kTargetRefused, RunMode::kSilent, true, ExitCode::kTargetRefused,
       RunMessage::kNone, false},
      {RunOutcome::kTargetRefused, RunMode::kWizard, true, ExitCode::kTargetRefused,
       RunMessage::kTargetRefused, false},
      {RunOutcome::kWorkerNotStarted, RunMode::kSilent, false, ExitCode::kWorkerNotStarted,
       RunMessage::kNone, false},
      {RunOutcome::kWorkerNotStarted, RunMode::kWizard, false, ExitCode::kWorkerNotStarted,
       RunMessage::kWorkerNotStarted, false},
      {RunOutcome::kIncomplete, RunMode::kSilent, true, ExitCode::kPayloadIncomplete,
       RunMessage::kNone, true},
      {RunOutcome::kIncomplete, RunMode::kSilent, false, ExitCode::kPayloadIncomplete,
       RunMessage::kNone, false},
      {RunOutcome::kIncomplete, RunMode::kWizard, true, ExitCode::kPayloadIncomplete,
       RunMessage::kIncomplete, true},
      {RunOutcome::kIncomplete, RunMode::kWizard, false, ExitCode::kPayloadIncomplete,
       RunMessage::kIncomplete, false},
      // A directory that changed under the install never starts a client, even
      // one this run wrote and asked for.
      {RunOutcome::kTargetChanged, RunMode::kSilent, true, ExitCode::kPayloadIncomplete,
       RunMessage::kNone, false},
      {RunOutcome::kTargetChanged, RunMode::kWizard, true, ExitCode::kPayloadIncomplete,
       RunMessage::kIncomplete, false},
      {RunOutcome::kComplete, RunMode::kSilent, true, ExitCode::kEntryPoint, RunMessage::kNone,
       true},
      {RunOutcome::kComplete, RunMode::kWizard, true, ExitCode::kFinished, RunMessage::kNone, true},
      {RunOutcome::kQuitConfirmed, RunMode::kWizard, false, ExitCode::kFinished, RunMessage::kNone,
       false},
      {RunOutcome::kClientPromptExit, RunMode::kWizard, false, ExitCode::kFinished,
       RunMessage::kNone, false},
      {RunOutcome::kDeclinedOnEnter, RunMode::kWizard, false, ExitCode::kDeclinedOnEnter,
       RunMessage::kNone, false},
  };
  for (const Case& c : cases) {
    const RunEnd end = RunEndFor(c.outcome, c.mode, c.confirmed);
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(ToInt(end.code), ToInt(c.code)) << "row " << row;
    EXPECT_EQ(end.message, c.message) << "row " << row;
    EXPECT_EQ(end.clientMayStart, c.client) << "row " << row;
  }
}

// The finish window's picture says the install is complete and the client starts:
// no run shows it but a complete install in the wizard, and no run with a message.
TEST(RunOutcomes, FinishWindowAfterACompleteWizardInstallOnly) {
  for (int o = 0; o <= static_cast<int>(RunOutcome::kDeclinedOnEnter); ++o)
    for (int mode = 0; mode < 4; ++mode) {
      const auto outcome = static_cast<RunOutcome>(o);
      const RunMode runMode = (mode & 1) != 0 ? RunMode::kWizard : RunMode::kSilent;
      const RunEnd end = RunEndFor(outcome, runMode, (mode & 2) != 0);
      EXPECT_EQ(end.finishWindow, runMode == RunMode::kWizard && outcome == RunOutcome::kComplete)
          << "outcome " << o << ", mode " << mode;
      if (end.finishWindow) {
        EXPECT_EQ(end.message, RunMessage::kNone) << "outcome " << o;
      }
    }
}

}  // namespace

// A run, silent or interactive, and the one way it ends (run_outcomes.h's table):
// the install.log lines still deferred are written, the client is started when the
// run asked for it and the table allows, and the table's exit code is the run's.
// A silent run hands the code back to the entry point, which returns it; the
// wizard's windows end the process where they stand (a page's handler, the
// custom page's own thread) with the code the same end gives.
#pragma once
#include "base/exit_code.h"
#include "base/fixed_str.h"
#include "engine/install_request.h"
#include "engine/install_state.h"
#include "startup/run_outcomes.h"

// How the worker's result ends a run.
RunOutcome RunOutcomeOf(InstallOutcome outcome);

// Whether the run asks for its client once the install is done: S5 and S6 by
// their LAUNCH argument, SD, S4 and the wizard as the manifest says.
enum class ClientRequest { kNotAsked, kAsked };

class Run {
 public:
  Run(RunMode mode, ClientRequest client) : mode_(mode), client_(client) {}

  // The run ends before the install left a result (a refused target, a damaged
  // package, a worker not started, the wizard's quit and running-client
  // prompts): no client starts.
  [[nodiscard]] ExitCode End(RunOutcome outcome) const;
  // The run ends with the install's result: the record once installDone is set
  // (its outcome, whether it confirmed the client, the directory's final form).
  [[nodiscard]] ExitCode End(const InstallState& record) const;

 private:
  ExitCode Finish(RunOutcome outcome, bool clientConfirmed, const PathA& dir) const;

  RunMode mode_;
  ClientRequest client_;
};

// The wizard's run (the client asked for as the manifest says) ends the process
// with Run::End's code.
[[noreturn]] void EndWizard(RunOutcome outcome);
[[noreturn]] void EndWizard(const InstallState& record);

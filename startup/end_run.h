// The one way a run ends, silent or interactive (run_end.h's table): the client
// started when the run asked for it and the table allows, then the process ends
// with the table's exit code, whichever thread calls (the custom page runs on its
// own).
#pragma once
#include "base/fixed_str.h"
#include "engine/install_request.h"
#include "startup/run_end.h"

// How the worker's result ends a run.
RunOutcome RunOutcomeOf(InstallOutcome outcome);

// clientAsked: the run's own choice (S5/S6 with LAUNCH 1, SD and S4, the finish
// window); clientConfirmed and dir come from the install's result (dir: its final
// form).
[[noreturn]] void EndRun(RunOutcome outcome, bool interactive, bool clientAsked,
                         bool clientConfirmed, const PathA& dir);

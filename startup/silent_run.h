// A silent run (/s, /verysilent) from its arguments to its exit code: the run
// owns its record, starts the worker on it, waits, and ends through its Run
// (run.h), whose code it returns to the entry point.
#pragma once
#include <windows.h>

#include "base/exit_code.h"
#include "startup/run_form.h"

[[nodiscard]] ExitCode RunSilent(RunForm form, wchar_t** argv);

// A silent run (/s, /verysilent) from its arguments to its exit code: the run
// owns its record, starts the worker on it, waits, and ends through EndRun.
#pragma once
#include <windows.h>

#include "startup/run_form.h"

[[noreturn]] void RunSilent(RunForm form, wchar_t** argv);

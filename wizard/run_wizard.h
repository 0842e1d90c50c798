// The interactive run on the main thread.
#pragma once
#include <windows.h>

#include "base/exit_code.h"

// Runs the welcome window's message loop. The wizard's windows end the process
// (EndWizard, startup/run.h); it returns only when it ended without them (a second
// instance, no window), with kEntryPoint. The command line plays no part.
[[nodiscard]] ExitCode RunWizard(LPWSTR lpCmdLine, int nCmdShow);

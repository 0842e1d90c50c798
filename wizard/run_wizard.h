// The interactive run on the main thread.
#pragma once
#include <windows.h>

// Runs the welcome window's message loop and returns the loop's exit value, or
// 0 when it stops before the loop. The command line plays no part.
int RunWizard(LPWSTR lpCmdLine, int nCmdShow);

// The interactive run on the main thread (lives with the wizard windows).
#pragma once
#include <windows.h>

// Sets up the window library's module object for the instance, runs the
// welcome window's message loop and returns the loop's exit value (0 when it
// stops before the loop).
int RunWizard(HINSTANCE instance, LPWSTR lpCmdLine, int nCmdShow);

// The install, start to end, on a thread of its own.
#pragma once
#include <windows.h>

// Thread procedure; the parameter is the pointer-sized `interactive` value.
DWORD WINAPI InstallWorker(LPVOID interactive);
// Starts InstallWorker on a new thread with the default stack size.
bool StartInstallWorker(INT_PTR interactive);

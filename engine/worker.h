// The install, start to end, on a thread of its own.
#pragma once
#include <windows.h>

// Thread procedure; the parameter is the pointer-sized `interactive` value.
DWORD WINAPI InstallWorker(LPVOID interactive);
// Starts InstallWorker on a new thread with the default stack size. With `thread`
// the caller receives the thread's handle (to wait for its end) and closes it;
// without, the handle is closed here.
bool StartInstallWorker(INT_PTR interactive, HANDLE* thread = nullptr);
